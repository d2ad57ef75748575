; 16 included files may be open at once, a 17th may not.
        .include "level1.inc"
