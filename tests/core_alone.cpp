// Linked with the whole core and QtCore only; never run.
int main() {
    return 0;
}
