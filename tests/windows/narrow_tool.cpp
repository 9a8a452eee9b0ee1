// A tool with a narrow main(), as most command-line tools have: its argv
// comes in the ANSI code page. Prints the file its last argument names.
#include <cstdio>

#include <fcntl.h>
#include <io.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    _setmode(_fileno(stdout), _O_BINARY);  // the bytes of the file as they are
    std::FILE* file = std::fopen(argv[argc - 1], "rb");
    if (!file) {
        std::printf("cannot open %s", argv[argc - 1]);
        return 3;
    }
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) std::fwrite(buffer, 1, n, stdout);
    std::fclose(file);
    return 0;
}
