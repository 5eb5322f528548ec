/* An outside music library that lacks most of its entries. */
int pxtone_Ready(void) { return 1; }
int pxtone_Release(void) { return 1; }
