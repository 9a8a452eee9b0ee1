// A stand-in for xsltproc.exe that passes qif-validate's stylesheet check
// (the stylesheet applied to itself: the last two arguments are the same)
// at once and then, for a document, prints nothing for a minute: long
// enough for a test to interrupt the run while its private report file is
// there.
#include <cstring>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[argc - 1], argv[argc - 2]) == 0) return 0;
    ::Sleep(60000);
    return 0;
}
