// Compiles the suites' shared precompiled header; never run.
int main() { return 0; }
