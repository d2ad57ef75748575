; A device is refused before anything is read from it.
        .include "/dev/zero"
