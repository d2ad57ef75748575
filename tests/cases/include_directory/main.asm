        .include "sub"
