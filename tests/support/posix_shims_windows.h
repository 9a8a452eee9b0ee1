// POSIX calls that some tests make and Windows does not have, declared for
// the Windows build only so that one test source serves both systems. They
// never succeed (-1, errno ENOSYS): every test that needs one starts with
// ORVEL_SKIP_ON_WINDOWS and so never reaches it there. Only link() has a
// real Windows form (CreateHardLinkW, in test_support_windows.cpp).
#ifndef ORVEL_TEST_POSIX_SHIMS_WINDOWS_H
#define ORVEL_TEST_POSIX_SHIMS_WINDOWS_H

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

inline int orvel_unavailable()
{
    errno = ENOSYS;
    return -1;
}

int link(const char* existing, const char* name);
inline int symlink(const char*, const char*) { return orvel_unavailable(); }
inline int lstat(const char* path, struct stat* st) { return ::stat(path, st); }
inline int mkfifo(const char*, int) { return orvel_unavailable(); }
inline long readlink(const char*, char*, size_t) { return orvel_unavailable(); }
inline int kill(int, int) { return orvel_unavailable(); }
inline int fork() { return orvel_unavailable(); }
inline int pipe(int*) { return orvel_unavailable(); }
inline int pause() { return orvel_unavailable(); }
inline int waitpid(int, int*, int) { return orvel_unavailable(); }
inline int fcntl(int, int, ...) { return orvel_unavailable(); }
inline unsigned umask(unsigned) { return 0; }

#if !defined(S_ISLNK)
#define S_ISLNK(mode) 0
#endif
#if !defined(S_ISFIFO)
#define S_ISFIFO(mode) 0
#endif
#define F_GETFD 1
#define FD_CLOEXEC 1
#define O_NONBLOCK 0
#define SIGKILL 9
#define SIGXFSZ 25
#define WIFEXITED(status) 0
#define WIFSIGNALED(status) 0
#define WEXITSTATUS(status) 0
#define WTERMSIG(status) 0

#define SIGCHLD 17
#define SIGPIPE 13
#define SIGHUP 1
#define SIGQUIT 3
#define WNOHANG 1
struct sigaction {
    void (*sa_handler)(int);
    int sa_flags;
    int sa_mask;
};
inline int sigaction(int, const struct sigaction*, struct sigaction*) { return orvel_unavailable(); }
using sigset_t = int;
inline int sigemptyset(sigset_t*) { return 0; }
inline int sigaddset(sigset_t*, int) { return 0; }
#define SIGUSR1 10
#define SIG_BLOCK 0
#define SIG_SETMASK 2
// winpthreads makes this a macro that does nothing.
#undef pthread_sigmask
inline int pthread_sigmask(int, const sigset_t*, sigset_t*) { return orvel_unavailable(); }
inline int getpgrp() { return orvel_unavailable(); }

using rlim_t = unsigned long long;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
#define RLIMIT_FSIZE 1
inline int getrlimit(int, rlimit*) { return orvel_unavailable(); }
inline int setrlimit(int, const rlimit*) { return orvel_unavailable(); }

#endif
