"""Turns the sources under assets/ into the files of the card. See assets/README.md."""
