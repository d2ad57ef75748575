; With -fdiagnostics=gnu every diagnostic names its file, the main source included.
        .include "lib/table.inc"
        .db     256
