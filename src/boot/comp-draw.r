Tovra [
    Title: "Draw System"
    Name: draw
    Version: 1.0.0
    Date: 13-Dec-2026
]

draw: native [
    "Draws scalable vector graphics to an image (returned)."
    image [image! pair!] "Image or size of image"
    commands [block!]
]
