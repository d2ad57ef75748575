; A conditional directive takes no label.
        .if 1
here:   .endif
