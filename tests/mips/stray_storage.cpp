// Static storage that the link layout must not let in.
int stray = INITIAL_VALUE;
