/* Runs an engine on pipes, plays a short script of lines to it and times the
 * answers; scripts/bench-compare.sh builds and uses it.
 *
 *   uci-clock STEP... -- COMMAND [ARG...]
 *
 * Steps, in order:
 *   >TEXT    send TEXT and a newline
 *   <PREFIX  read lines, echoing each, until one starts with PREFIX
 *   @        restart the clock (it starts just before COMMAND is started)
 *   =        print "elapsed_us N", the time since the clock last started
 *
 * After the last step the engine's input is closed; once it has exited the
 * tool prints "maxrss_kb N", the engine's peak resident memory. The exit
 * status is 1 when the engine's output ended before a '<' step matched.
 */
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
    int sep = 1;
    while (sep < argc && strcmp(argv[sep], "--") != 0) ++sep;
    if (sep + 1 >= argc) {
        fprintf(stderr, "usage: uci-clock STEP... -- COMMAND [ARG...]\n");
        return 2;
    }
    /* An engine that exits early must not kill the clock with SIGPIPE. */
    signal(SIGPIPE, SIG_IGN);

    int toEngine[2], fromEngine[2];
    if (pipe(toEngine) != 0 || pipe(fromEngine) != 0) return 2;
    double mark = now_us();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        dup2(toEngine[0], 0);
        dup2(fromEngine[1], 1);
        close(toEngine[0]);
        close(toEngine[1]);
        close(fromEngine[0]);
        close(fromEngine[1]);
        execvp(argv[sep + 1], argv + sep + 1);
        _exit(127);
    }
    close(toEngine[0]);
    close(fromEngine[1]);
    FILE* in = fdopen(fromEngine[0], "r");

    int status = 0;
    char* line = NULL;
    size_t capacity = 0;
    for (int i = 1; i < sep; ++i) {
        const char* step = argv[i];
        if (step[0] == '>') {
            const size_t n = strlen(step + 1);
            char* text = malloc(n + 1);
            memcpy(text, step + 1, n);
            text[n] = '\n';
            if (write(toEngine[1], text, n + 1) < 0) { /* the engine has gone: the next '<' says so */ }
            free(text);
        } else if (step[0] == '<') {
            const size_t n = strlen(step + 1);
            int found = 0;
            while (!found && getline(&line, &capacity, in) >= 0) {
                fputs(line, stdout);
                found = strncmp(line, step + 1, n) == 0;
            }
            if (!found) {
                fprintf(stderr, "uci-clock: output ended before a line starting with \"%s\"\n", step + 1);
                status = 1;
                break;
            }
        } else if (step[0] == '@') {
            mark = now_us();
        } else if (step[0] == '=') {
            printf("elapsed_us %.0f\n", now_us() - mark);
        } else {
            fprintf(stderr, "uci-clock: unknown step %s\n", step);
            status = 2;
            break;
        }
    }
    close(toEngine[1]);
    /* Drain what is left so an engine blocked on a full pipe can exit. */
    while (getline(&line, &capacity, in) >= 0) {}
    free(line);

    struct rusage usage;
    int waitStatus = 0;
    if (wait4(pid, &waitStatus, 0, &usage) == pid) printf("maxrss_kb %ld\n", usage.ru_maxrss);
    return status;
}
