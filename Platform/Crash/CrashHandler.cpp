/*
 * Writes a crash report from inside a fatal-signal handler. Work that allocates is done ahead in
 * install, which locates the main program in memory, formats the opening part of the report and
 * keeps both, with the folder path, in static storage. When a listed signal arrives, the handler
 * takes a backtrace, creates a new file in that folder, and writes the prepared text followed by
 * the signal and frames. It relies on those statics being filled, so install registers the handler
 * last. The remaining functions locate and list the reports and give the program's build identity.
 */
#include "Platform/Crash/CrashHandler.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace qm {

namespace {

// Everything the handler needs, prepared before any crash.
constexpr std::size_t kTextSize = 4096;
// A frame entry takes at most 52 bytes with its comma and a 20-digit offset, so 128 frames need
// 6656 bytes and fit the handler's 16384-byte tail buffer.
constexpr int kMaxFrames = 128;
char crashFolderPath[1024];
char bodyPrefix[kTextSize];
std::size_t bodyPrefixLength = 0;
std::uintptr_t imageStart = 0;
std::uintptr_t imageEnd = 0;
// 32 hex digits, 4 hyphens and the terminator make 37. The initial text stays when the program
// carries no build id note.
char imageIdentity[37] = "00000000-0000-0000-0000-000000000000";
// The handler's own arrays take about 18 KB, which this must hold along with the calls it makes.
alignas(16) unsigned char signalStack[65536];

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// Appending into a fixed buffer without allocation: safe inside a signal handler.
struct Writer {
    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;
    void text(const char* s)
    {
        // Stops one byte short of the capacity, dropping the rest, so the caller can still put a
        // terminator at buffer[length].
        while (*s && length + 1 < capacity)
            buffer[length++] = *s++;
    }
    void number(std::uint64_t value)
    {
        char digits[24];
        int n = 0;
        // Digits come out lowest first, so 305 is collected as 5, 0, 3 and copied backwards. The
        // do loop makes zero print as "0", and 24 places hold the 20 digits of the largest value.
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0 && length + 1 < capacity)
            buffer[length++] = digits[--n];
    }
};

std::string jsonEscaped(const std::string& text)
{
    std::string out;
    // Reading bytes as unsigned keeps UTF-8 bytes of 0x80 and above from comparing as negative and
    // being dropped with the control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            continue;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

const char* exceptionType(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return "EXC_BAD_ACCESS";
    case SIGILL:
        return "EXC_BAD_INSTRUCTION";
    case SIGFPE:
        return "EXC_ARITHMETIC";
    case SIGTRAP:
        return "EXC_BREAKPOINT";
    // SIGABRT is the installed signal that ends here.
    default:
        return "EXC_CRASH";
    }
}

// Callback for dl_iterate_phdr that records the address range and build id of the first object;
// returning 1 ends the iteration before any shared library is seen.
int findMainImage(struct dl_phdr_info* info, size_t, void*)
{
    // The first object reported is the main program.
    imageStart = info->dlpi_addr;
    std::uintptr_t highest = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD)
            highest = std::max<std::uintptr_t>(highest, header.p_vaddr + header.p_memsz);
        if (header.p_type != PT_NOTE)
            continue;
        const char* notes = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        std::size_t offset = 0;
        // Each note is a header, a name and a descriptor, the last two padded to 4 bytes. A
        // 12-byte header, the 4-byte name "GNU" and a 20-byte id advance the offset by 36.
        while (offset + sizeof(ElfW(Nhdr)) <= header.p_memsz) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(notes + offset);
            std::size_t nameSize = (note->n_namesz + 3) & ~std::size_t(3);
            std::size_t descSize = (note->n_descsz + 3) & ~std::size_t(3);
            const auto* desc = reinterpret_cast<const unsigned char*>(notes + offset + sizeof(ElfW(Nhdr)) + nameSize);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_descsz >= 1) {
                unsigned char bytes[16] = {};
                // Only the first 16 bytes of the id are used, to fit the UUID form; a shorter id
                // is filled up with zero bytes.
                std::memcpy(bytes, desc, std::min<std::size_t>(16, note->n_descsz));
                static const char hex[] = "0123456789ABCDEF";
                int p = 0;
                for (int b = 0; b < 16; ++b) {
                    // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
                    if (b == 4 || b == 6 || b == 8 || b == 10)
                        imageIdentity[p++] = '-';
                    imageIdentity[p++] = hex[bytes[b] >> 4];
                    imageIdentity[p++] = hex[bytes[b] & 15];
                }
                imageIdentity[36] = '\0';
            }
            offset += sizeof(ElfW(Nhdr)) + nameSize + descSize;
        }
    }
    // Segment addresses are relative to the load address, so the highest segment end is added to
    // it. The end is exclusive.
    imageEnd = info->dlpi_addr + highest;
    return 1;
}

std::string kernelVersion()
{
    struct utsname name {};
    if (uname(&name) != 0)
        return "";
    // "6.1.0-18-amd64" → "6.1.0": the leading digits and dots.
    std::string release = name.release;
    std::size_t end = 0;
    while (end < release.size() && ((release[end] >= '0' && release[end] <= '9') || release[end] == '.'))
        ++end;
    return release.substr(0, end);
}

void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        // One call may accept fewer bytes than asked, so the loop resumes after those taken. An
        // error or a zero result ends it and leaves the file short.
        ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Runs on the alternate stack when the crashing thread has one, and builds its text only in local
// buffers.
void handleCrash(int signal, siginfo_t*, void*)
{
    void* addresses[kMaxFrames];
    int count = ::backtrace(addresses, kMaxFrames);

    // Holds the longest name: 1023 bytes of folder, 12 of prefix, two numbers of up to 20 digits,
    // a hyphen and the extension come to 1080.
    char path[1200];
    Writer name{path, sizeof path};
    name.text(crashFolderPath);
    name.text("/Quillmarsh-");
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    name.number(static_cast<std::uint64_t>(now.tv_sec));
    name.text("-");
    name.number(static_cast<std::uint64_t>(::getpid()));
    name.text(".ips");
    path[name.length] = '\0';

    // O_EXCL makes the open fail rather than overwrite an existing report, and mode 0600 keeps the
    // file to its owner. If the open fails, no report is written but the signal is still raised
    // below.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, bodyPrefix, bodyPrefixLength);
        char tail[16384];
        Writer out{tail, sizeof tail};
        // Continues the object that the prepared prefix left open after a comma.
        out.text("\"exception\":{\"type\":\"");
        out.text(exceptionType(signal));
        out.text("\",\"signal\":");
        out.number(static_cast<std::uint64_t>(signal));
        out.text("},\"threads\":[{\"triggered\":true,\"frames\":[");
        for (int i = 0; i < count; ++i) {
            auto address = reinterpret_cast<std::uintptr_t>(addresses[i]);
            bool own = address >= imageStart && address < imageEnd;
            if (i > 0)
                out.text(",");
            out.text("{\"imageIndex\":");
            // The index refers to usedImages in the prefix, where the program is entry 0 and
            // "system" entry 1, so both orders must match. With the image at 0x1000, address
            // 0x1234 gives index 0 and offset 564; addresses outside the image get offset 0.
            out.number(own ? 0 : 1);
            out.text(",\"imageOffset\":");
            out.number(own ? address - imageStart : 0);
            out.text("}");
        }
        // Closes the frame list, the thread, the thread list and the report object, in that order.
        out.text("]}]}\n");
        writeAll(fd, tail, out.length);
        ::fsync(fd);
        ::close(fd);
    }
    // The handler was installed to run once: the signal now takes its default course.
    ::raise(signal);
}

} // namespace

std::filesystem::path CrashHandler::crashFolder(const std::filesystem::path& dataFolder)
{
    return dataFolder / "Crashes";
}

std::vector<std::filesystem::path> CrashHandler::crashFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A folder that does not exist sets the error code and yields an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && entry.path().extension() == ".ips")
            files.push_back(entry.path());
    // File names carry the time in seconds first, so path order is oldest first while those
    // numbers have equally many digits.
    std::sort(files.begin(), files.end());
    return files;
}

std::string CrashHandler::imageUUID()
{
    // A zero end means the program has not been located yet, so this also works before install.
    if (imageEnd == 0)
        ::dl_iterate_phdr(findMainImage, nullptr);
    return imageIdentity;
}

void CrashHandler::install(const std::filesystem::path& folder, const std::string& appVersion, const std::string& build)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::string folderText = folder.string();
    std::size_t folderLength = std::min(folderText.size(), sizeof crashFolderPath - 1);
    std::memcpy(crashFolderPath, folderText.data(), folderLength);
    crashFolderPath[folderLength] = '\0';

    ::dl_iterate_phdr(findMainImage, nullptr);
#if defined(__aarch64__)
    const char* cpu = "ARM-64";
#elif defined(__x86_64__)
    const char* cpu = "X86-64";
#else
    const char* cpu = "unknown";
#endif
    // Two JSON lines: a short header, then the report object, left open for the handler to finish.
    // The text copies imageIdentity, so the image scan above has to come first.
    std::string prefix = std::string("{\"app_name\":\"Quillmarsh\",\"bug_type\":\"309\"}\n") +
                         "{\"bundleInfo\":{\"CFBundleIdentifier\":\"net.valdrin.quillmarsh\","
                         "\"CFBundleShortVersionString\":\"" +
                         jsonEscaped(appVersion) + "\",\"CFBundleVersion\":\"" + jsonEscaped(build) +
                         "\"},\"cpuType\":\"" + cpu + "\",\"osVersion\":{\"train\":\"" + jsonEscaped(kernelVersion()) +
                         "\"},\"usedImages\":[{\"name\":\"Quillmarsh\",\"uuid\":\"" + imageIdentity +
                         "\"},{\"name\":\"system\",\"uuid\":\"00000000-0000-0000-0000-000000000000\"}],";
    // The buffer gets no terminator; the handler writes it by this length.
    bodyPrefixLength = std::min(prefix.size(), sizeof bodyPrefix);
    std::memcpy(bodyPrefix, prefix.data(), bodyPrefixLength);

    // backtrace loads its unwinder on first use, which allocates: do it now, not in the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    stack_t alternate{};
    alternate.ss_sp = signalStack;
    alternate.ss_size = sizeof signalStack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    // SA_ONSTACK lets the handler run even when the thread's normal stack is exhausted.
    // SA_RESETHAND restores the default action on entry, so the signal raised at the handler's end
    // terminates the process instead of calling it again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace qm
