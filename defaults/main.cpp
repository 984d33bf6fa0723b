// The defaults editor. Its dialogue is not written yet.
int main() { return 0; }
