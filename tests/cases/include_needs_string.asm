        .include defs.inc
