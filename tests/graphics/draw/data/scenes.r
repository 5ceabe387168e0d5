; Anti-aliased scenes with golden images (golden-NAME.rgb beside this file:
; raw red, green, blue bytes, rows top to bottom).  Each scene carries the
; SVG that draws the same picture, for the cross-check against another
; renderer (golden_driver.py).  Outlines in DRAW sit on pixel centres, so
; the SVG moves stroked shapes by half a pixel.
[
    circle-fill 48x48 [pen none fill-pen 255.255.255 circle 24x24 15]
    {<circle cx="24" cy="24" r="15" fill="#ffffff"/>}

    ellipse-stroke 48x48 [line-width 3 pen 255.255.255 ellipse 24x24 18x10]
    {<ellipse cx="24.5" cy="24.5" rx="18" ry="10" fill="none" stroke="#ffffff" stroke-width="3"/>}

    box-rotated 48x48 [translate 24x24 rotate 30 pen none fill-pen 255.200.0 box -12x-12 12x12]
    {<rect x="-12" y="-12" width="24" height="24" transform="translate(24 24) rotate(30)" fill="rgb(255,200,0)"/>}

    line-round 48x48 [line-width 5 line-cap round pen 0.255.0 line 6x8 42x38]
    {<line x1="6.5" y1="8.5" x2="42.5" y2="38.5" stroke="rgb(0,255,0)" stroke-width="5" stroke-linecap="round"/>}

    star-even-odd 48x48 [pen none fill-pen 255.255.255 fill-rule even-odd polygon 24x2 37x44 3x17 45x17 11x44]
    {<polygon points="24,2 37,44 3,17 45,17 11,44" fill="#ffffff" fill-rule="evenodd"/>}

    rounded-box 48x48 [pen none fill-pen 0.128.255 box 6x6 42x36 8]
    {<rect x="6" y="6" width="36" height="30" rx="8" fill="rgb(0,128,255)"/>}

    curve-stroke 48x48 [line-width 2 pen 255.255.255 curve 4x40 14x0 34x48 44x8]
    {<path d="M4.5 40.5 C14.5 0.5 34.5 48.5 44.5 8.5" fill="none" stroke="#ffffff" stroke-width="2"/>}
]
