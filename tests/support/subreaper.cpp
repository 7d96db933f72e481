// subreaper LOG COMMAND...: runs the command as a child subreaper, so that every descendant left
// behind by its parent is reaped here, and writes one line to LOG for each process reaped:
//   PID STATUS
// with the exit status, or 128 + the signal that killed it. SIGTERM and SIGINT are passed on to
// the command. Ends, with the command's status, once no descendant is left.

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

pid_t command = 0;

void passOn(int signal) {
    if (command > 0) kill(command, signal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: subreaper LOG COMMAND...\n");
        return 2;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("subreaper");
        return 1;
    }
    std::FILE* log = std::fopen(argv[1], "w");
    if (log == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    command = fork();
    if (command == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    struct sigaction action = {};
    action.sa_handler = passOn;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    int commandStatus = 1;
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(-1, &status, 0);
        if (reaped < 0) {
            if (errno == EINTR) continue;
            break;  // no child left
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::fprintf(log, "%d %d\n", static_cast<int>(reaped), code);
        std::fflush(log);
        if (reaped == command) commandStatus = code;
    }
    std::fclose(log);
    return commandStatus;
}
