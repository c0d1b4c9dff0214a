// A program that only carries a version note (10.11.0.36, see tests/helpers/CMakeLists.txt), for
// the installer's tests: reading the version of a real program file, backing it up and
// packaging it as the main program.

int main() {
    return 0;
}
