// The figure table of docs/PERFORMANCE.md, from a Google Benchmark JSON file.
int main() { return 0; }
