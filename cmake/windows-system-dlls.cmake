# The DLLs that every Windows installation has, so a Windows install of the
# library does not ship them: the install rules leave them out and the
# installed-tree test accepts them as imports. Anything else an installed
# program or DLL imports must be in the installed bin folder.
#
# Lower case: Windows matches DLL names without regard to case.
set(ORVEL_WINDOWS_SYSTEM_DLLS
  advapi32.dll bcrypt.dll comdlg32.dll crypt32.dll dbghelp.dll gdi32.dll kernel32.dll
  msvcrt.dll ntdll.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll secur32.dll
  shell32.dll shlwapi.dll ucrtbase.dll user32.dll userenv.dll version.dll ws2_32.dll)
# The API sets of Windows 7 and later (api-ms-win-crt-*.dll and the like)
# are resolved by the loader itself.
set(ORVEL_WINDOWS_SYSTEM_DLL_REGEX "^(api|ext)-ms-[a-z0-9-]+\\.dll$")
