// A library for the loader's tests: one exported C function.
extern "C" __attribute__((visibility("default"))) int OlixTestAnswer(int x) { return x * 2 + 1; }
