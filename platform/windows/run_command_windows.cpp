// Runs a line through cmd.exe inside a job object, so that a time-out can kill everything it
// started, and reads its standard output through an overlapped pipe, so that waiting for output
// never outlasts the deadline.

#include "platform/command.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "unique_handle.h"
#include "wide_text.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using win::UniqueHandle;

// cmd.exe reports a command it cannot find with this exit status.
constexpr DWORD kCmdNotFoundStatus = 9009;
constexpr DWORD kPipeBufferBytes = 65536;

CommandResult failure(CommandFailure kind, std::string reason, std::string output = {}) {
    CommandResult r;
    r.failure = kind;
    r.reason = std::move(reason);
    r.output = std::move(output);
    return r;
}

CommandResult system_failure(const char* what) {
    return failure(CommandFailure::start_failed,
                   std::string(what) + ": " + win::error_text(::GetLastError()));
}

DWORD milliseconds_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}

// An anonymous pipe cannot be read with a time-out, so the read end is a uniquely named pipe
// opened for overlapped reading; the child gets an ordinary inheritable write end. The single
// first instance means no other process can have created the name before us.
bool create_output_pipe(UniqueHandle& read_end, UniqueHandle& write_end) {
    static std::atomic<unsigned long> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\velmora-command-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter.fetch_add(1)) + L"-" +
                              std::to_wstring(::GetTickCount64());
    read_end = UniqueHandle(::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
        kPipeBufferBytes, 0, nullptr));
    if (!read_end) return false;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    write_end = UniqueHandle(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(write_end);
}

UniqueHandle open_null_device(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return UniqueHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
}

// A job whose processes all die when it is terminated or its last handle closes.
UniqueHandle create_kill_on_close_job() {
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        job.reset();
    }
    return job;
}

std::wstring shell_path() {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"C:\\Windows\\System32\\cmd.exe";
    return std::wstring(folder, length) + L"\\cmd.exe";
}

// Passes exactly the three standard handles to the child, and nothing else this process may
// have made inheritable at the same moment on another thread (which would hold another
// command's pipe open and delay its end of output).
class InheritedHandles {
public:
    explicit InheritedHandles(HANDLE in, HANDLE out, HANDLE err) : handles_{in, out, err} {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialised_ = true;
        ok_ = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                          sizeof handles_, nullptr, nullptr) != FALSE;
    }
    ~InheritedHandles() {
        if (initialised_) ::DeleteProcThreadAttributeList(list());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    bool ok() const { return ok_; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    HANDLE handles_[3];
    std::vector<unsigned char> storage_;
    bool initialised_ = false;
    bool ok_ = false;
};

void kill_tree(HANDLE job, HANDLE process) {
    ::TerminateJobObject(job, 1);
    ::WaitForSingleObject(process, 5000);
}

}  // namespace

CommandResult run_command(const std::string& command_line, double timeout_s) {
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(timeout_s > 0 ? timeout_s : 0));

    UniqueHandle read_end;
    UniqueHandle write_end;
    if (!create_output_pipe(read_end, write_end)) return system_failure("pipe");
    UniqueHandle null_in = open_null_device(GENERIC_READ);
    UniqueHandle null_err = open_null_device(GENERIC_WRITE);
    if (!null_in || !null_err) return system_failure("NUL device");
    UniqueHandle job = create_kill_on_close_job();
    if (!job) return system_failure("job object");
    InheritedHandles inherited(null_in.get(), write_end.get(), null_err.get());
    if (!inherited.ok()) return system_failure("handle list");

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_in.get();
    startup.StartupInfo.hStdOutput = write_end.get();
    startup.StartupInfo.hStdError = null_err.get();
    startup.lpAttributeList = inherited.list();

    // /d skips the user's AutoRun commands, whose output would mix with ours; /s with the outer
    // quotes hands the line over exactly as written, inner quotes included.
    const std::wstring shell = shell_path();
    std::wstring line = L"\"" + shell + L"\" /d /s /c \"" + win::widen(command_line) + L"\"";
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                          nullptr, nullptr, &startup.StartupInfo, &info)) {
        return failure(CommandFailure::start_failed,
                       "could not start the shell: " + win::error_text(::GetLastError()));
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    write_end.reset();
    null_in.reset();
    null_err.reset();

    // The shell joins the job before it runs, so every process it starts is in the job too.
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), 1);
        return failure(CommandFailure::start_failed,
                       "could not place the shell in a job: " + win::error_text(error));
    }
    ::ResumeThread(thread.get());
    thread.reset();

    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        const CommandResult r = system_failure("event");
        kill_tree(job.get(), process.get());
        return r;
    }
    std::string output;
    std::vector<char> buffer(kPipeBufferBytes);
    for (;;) {
        if (Clock::now() >= deadline) {
            kill_tree(job.get(), process.get());
            return failure(CommandFailure::timeout, "the command did not finish in time", output);
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.get();
        ::ResetEvent(event.get());
        DWORD received = 0;
        BOOL ok = ::ReadFile(read_end.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                             nullptr, &overlapped);
        DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
        if (ok || error == ERROR_IO_PENDING) {
            if (!ok && ::WaitForSingleObject(event.get(), milliseconds_left(deadline)) !=
                           WAIT_OBJECT_0) {
                ::CancelIoEx(read_end.get(), &overlapped);
                ::GetOverlappedResult(read_end.get(), &overlapped, &received, TRUE);
                kill_tree(job.get(), process.get());
                return failure(CommandFailure::timeout, "the command did not finish in time",
                               output);
            }
            ok = ::GetOverlappedResult(read_end.get(), &overlapped, &received, FALSE);
            error = ok ? ERROR_SUCCESS : ::GetLastError();
        }
        // A read that fails at once never touches the OVERLAPPED record, so its error is the
        // one ReadFile reported.
        if (!ok) {
            if (error == ERROR_BROKEN_PIPE) break;  // every writer has closed its end
            kill_tree(job.get(), process.get());
            return failure(CommandFailure::start_failed,
                           "reading the output: " + win::error_text(error), output);
        }
        if (output.size() + received > kMaxCommandOutput) {
            kill_tree(job.get(), process.get());
            return failure(CommandFailure::output_too_large, "the command printed too much");
        }
        output.append(buffer.data(), received);
    }

    if (::WaitForSingleObject(process.get(), milliseconds_left(deadline)) != WAIT_OBJECT_0) {
        kill_tree(job.get(), process.get());
        return failure(CommandFailure::timeout, "the command did not finish in time", output);
    }
    DWORD status = 0;
    if (!::GetExitCodeProcess(process.get(), &status)) return system_failure("exit status");

    CommandResult result;
    result.output = std::move(output);
    result.exit_code = static_cast<int>(status);
    if (status == kCmdNotFoundStatus) {
        result.failure = CommandFailure::missing_program;
        result.reason = "the program was not found";
    } else if (status != 0) {
        result.failure = CommandFailure::nonzero_exit;
        result.reason = "the command exited with status " + std::to_string(result.exit_code);
    }
    return result;
}

}  // namespace platform
