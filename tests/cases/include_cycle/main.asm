        .include "a.inc"
