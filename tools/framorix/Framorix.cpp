// Framorix: records the screen of the current X display into a video file
// until it is interrupted, then finishes the file and ends.
//
//   Framorix -v true [-m true] -f <frames per second> -c <quality 1..51>
//            -o <output file> [-a audio=<input device>]
//
// The encoding is done by the system's ffmpeg as a child process: Framorix
// hands an interrupt on to it and ends once ffmpeg has closed the file.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t g_Interrupted = 0;
volatile pid_t g_Child = 0;

void OnInterrupt(int)
{
    // ffmpeg hears one interrupt only: a second one would abort the writing
    // of the file's end. Also when the interrupt was sent to Framorix alone.
    if (g_Interrupted)
        return;
    g_Interrupted = 1;
    if (g_Child > 0)
        ::kill(g_Child, SIGINT);
}

int Usage(const char* message)
{
    std::fprintf(stderr, "Framorix: %s\n", message);
    std::fprintf(stderr, "usage: Framorix -v true [-m true] -f <fps> -c <quality> -o <file> [-a audio=<device>]\n");
    return 2;
}

bool IsNumber(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string FindFfmpeg()
{
    // Beside Framorix first, then the system folders (never the caller's search path).
    std::string self;
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
        buf[n] = '\0';
        self = buf;
        const auto slash = self.rfind('/');
        if (slash != std::string::npos) {
            const std::string beside = self.substr(0, slash + 1) + "ffmpeg";
            if (::access(beside.c_str(), X_OK) == 0)
                return beside;
        }
    }
    for (const char* dir : {"/usr/local/bin/ffmpeg", "/usr/bin/ffmpeg", "/bin/ffmpeg"})
        if (::access(dir, X_OK) == 0)
            return dir;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    bool video = false;
    bool audio = false;
    std::string fps = "15";
    std::string quality = "25";
    std::string output;
    std::string device;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc)
            return Usage(("option without a value: " + opt).c_str());
        const std::string value = argv[++i];
        if (opt == "-v")
            video = value == "true";
        else if (opt == "-m")
            audio = value == "true";
        else if (opt == "-f")
            fps = value;
        else if (opt == "-c")
            quality = value;
        else if (opt == "-o")
            output = value;
        else if (opt == "-a")
            device = value.rfind("audio=", 0) == 0 ? value.substr(6) : value;
        else
            return Usage(("unknown option: " + opt).c_str());
    }
    if (!video)
        return Usage("nothing to record (-v true missing)");
    if (output.empty())
        return Usage("no output file (-o)");
    if (!IsNumber(fps) || std::atoi(fps.c_str()) <= 0)
        return Usage("the frame rate must be a positive number");
    if (!IsNumber(quality))
        return Usage("the quality must be a number");
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return Usage("no X display to record (DISPLAY is not set)");
    const std::string ffmpeg = FindFfmpeg();
    if (ffmpeg.empty())
        return Usage("ffmpeg was not found");

    std::vector<std::string> args{ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-f", "x11grab", "-framerate", fps, "-draw_mouse", "1", "-i", display};
    if (audio) {
        args.insert(args.end(), {"-f", "pulse", "-i", device.empty() ? std::string("default") : device});
    }
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-crf", quality,
                             "-pix_fmt", "yuv420p"});
    // x264 needs even frame sizes; odd screens lose their last row or column.
    args.insert(args.end(), {"-vf", "crop=trunc(iw/2)*2:trunc(ih/2)*2"});
    if (audio)
        args.insert(args.end(), {"-c:a", "aac"});
    args.push_back(output);

    std::vector<char*> cargv;
    for (std::string& a : args)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    // ffmpeg runs in a group of its own, so that it hears exactly one
    // interrupt (a second one would abort the writing of the file), the one
    // Framorix forwards. Should Framorix itself be killed, ffmpeg is
    // interrupted too, and still finishes its file.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "Framorix: cannot start %s: %s\n", ffmpeg.c_str(), std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
        if (::getppid() != parent)
            ::_exit(1);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    g_Child = child;
    if (g_Interrupted)
        ::kill(child, SIGINT);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 1;
    }
    g_Child = 0;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // ffmpeg ends with 255 after a clean interrupt; so does Framorix.
    return 255;
}
