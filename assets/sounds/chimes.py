"""All sounds are notes of one soft mallet instrument, in C major."""

import numpy as np

from asset_compiler.card import SAMPLE_RATE

C5, E5, G5, C6, E6, G6 = 523.25, 659.26, 783.99, 1046.50, 1318.51, 1567.98
# Multiples of the pitch with their loudness; the higher ones die away sooner.
PARTIALS = ((1, 1.0), (2, 0.2), (4, 0.08))
ATTACK_SECONDS = 0.004


def note(pitch, seconds):
    t = np.arange(int(seconds * SAMPLE_RATE)) / SAMPLE_RATE
    tone = sum(
        level * np.sin(2 * np.pi * pitch * multiple * t) * np.exp(-4 * multiple * t / seconds)
        for multiple, level in PARTIALS
    )
    # It starts and ends at zero, so that the speaker does not click.
    return tone * np.minimum(t / ATTACK_SECONDS, 1) * (1 - (t / seconds) ** 4)


def phrase(peak, *notes):
    """Each note is its start in seconds, its pitch and its length in seconds."""
    voices = [
        np.pad(note(pitch, seconds), (int(start * SAMPLE_RATE), 0))
        for start, pitch, seconds in notes
    ]
    length = max(map(len, voices))
    samples = sum(np.pad(voice, (0, length - len(voice))) for voice in voices)
    return samples * peak / np.abs(samples).max()


def build(card):
    card.sound("shared/sounds/volume_change.snd", phrase(0.5, (0, C6, 0.16)))
    card.sound("kelmo/sounds/countdown_tick.snd", phrase(0.4, (0, G5, 0.12)))
    card.sound("kelmo/sounds/countdown_finish.snd", phrase(0.55, (0, C6, 0.6), (0.09, G6, 0.6)))
    fanfare = [(0.11 * step, pitch, 0.5) for step, pitch in enumerate((C5, E5, G5))]
    chord = [(0.36, pitch, 1.0) for pitch in (G5, C6, E6)]
    card.sound("kelmo/sounds/session_completed.snd", phrase(0.6, *fanfare, *chord))
    scale = [(0.2 * step, pitch, 0.4) for step, pitch in enumerate((C5, E5, G5, C6, E6, G6))]
    card.sound("/ext/audio/test.snd", phrase(0.6, *scale))
