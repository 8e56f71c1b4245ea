"""Neutral stand-ins for marks that only a certified product may carry."""

from asset_compiler.paint import BLACK, WHITE, Canvas, lettering, sprite


def badge(stencil, radius):
    canvas = Canvas(24, 24)
    frame = canvas.box(0, 0, 24, 24, radius) - canvas.box(1, 1, 22, 22, radius - 1)
    return canvas.paint(WHITE, 0.6 * frame + canvas.place(stencil))


def smart_home_logo():
    """A house whose devices are linked; black, for the white pairing card."""
    canvas = Canvas(21, 21)
    outline = [(10.5, 1), (20, 9), (20, 20), (1, 20), (1, 9), (10.5, 1)]
    for start, end in zip(outline, outline[1:]):
        canvas.paint(BLACK, canvas.line(start, end, 2))
    for device in ((10.5, 7.5), (6.5, 15.5), (14.5, 15.5)):
        canvas.paint(BLACK, canvas.line((10.5, 12.5), device, 1) + canvas.disc(*device, 2))
    return canvas


def build(card):
    for name, stencil, radius in (
        ("fcc", lettering("kelmo_bold_7", "US"), 4),
        ("ce", lettering("kelmo_bold_7", "EU"), 4),
        ("uk", lettering("kelmo_bold_7", "UK"), 4),
        ("dispose", sprite("bin"), 12),
        ("rohs", sprite("leaf"), 12),
    ):
        card.image(f"about/images/about_{name}_back_24x24.image", badge(stencil, radius))

    card.image("matter_settings/images/matter_back_21x21.image", smart_home_logo())
    text = Canvas(42, 8)
    text.paint(BLACK, text.place(lettering("kelmo_condensed_7", "Smart home"), 0, 0))
    card.image("matter_settings/images/matter_text_back_42x8.image", text)
