// peak_memory PROGRAM [ARG...]: runs PROGRAM and prints its peak resident memory in kilobytes and the
// CPU time it took (user and system, seconds) on standard output (the program's own standard output goes to
// standard error); exits with its status.
//
// A process forked from a large one has the large one's pages counted as its own, and the kernel
// carries that high-water mark across exec. The benchmarks therefore start the program from this small
// process, whose own children begin with its few pages.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory PROGRAM [ARG...]\n");
        return 2;
    }
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        std::perror("peak_memory: fork");
        return 1;
    }
    if (child == 0) {
        dup2(2, 1);
        execv(argv[1], argv + 1);
        std::perror("peak_memory: exec");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("peak_memory: wait");
        return 1;
    }
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    std::printf("%ld %.3f\n", usage.ru_maxrss, cpu);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
