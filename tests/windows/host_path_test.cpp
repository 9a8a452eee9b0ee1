// Paths from Windows hosts: UTF-8 as it is, other bytes in the ANSI code
// page.
#include <cstdio>
#include <string>

#include "os/windows_api.h"

#include "check.h"
#include "os/paths.h"

using namespace QIFValidation::os;

int main()
{
    CHECK_EQ(HostPath("C:\\\xC3\xA4.qif"), "C:\\\xC3\xA4.qif");
    CHECK_EQ(HostPath("C:\\plain.qif"), "C:\\plain.qif");
    if (GetACP() == 1252) {
        CHECK_EQ(HostPath("C:\\\xE4.qif"), "C:\\\xC3\xA4.qif");      // 1252 0xE4 is U+00E4
        CHECK_EQ(HostPath("C:\\\x80.qif"), "C:\\\xE2\x82\xAC.qif");  // 1252 0x80 is the euro sign
    } else {
        std::printf("ANSI code page %u, not 1252: only the UTF-8 forms are checked\n", GetACP());
    }
    return wintest::Failures() == 0 ? 0 : 1;
}
