// The machine server's protocol: every request survives a write and a read, a message that
// does not fit its layout is refused, and no message, however hostile, brings the server down.
#include <gtest/gtest.h>

#include <errhandlingapi.h>
#include <handleapi.h>
#include <synchapi.h>

#include "winsim/unique_handle.h"
#include "server/requests.h"

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace winsim::server;

namespace
{
ProcessIdentity SampleIdentity()
{
    ProcessIdentity id;
    id.pid = 101;
    id.parentPid = 102;
    id.sessionId = 3;
    id.userName = u"bob";
    id.imagePath = u"C:\\Tests\\probe.exe";
    id.commandLine = u"probe \"a b\"";
    id.currentDirectory = u"C:\\Tests";
    id.token = std::string("tok\0en", 6);
    id.createTime = 0x0123456789ABCDEFull;
    return id;
}

// One request of every code with distinct values in every field.
template <class Request> Request Sample();
template <> HelloProcessRequest Sample() { return {kProtocolVersion, SampleIdentity(), 9}; }
template <> HelloThreadRequest Sample() { return {kProtocolVersion, 7, 8}; }
template <> StopServerRequest Sample() { return {}; }
template <> CreateMutexRequest Sample() { return {u"Global\\m", true, std::string("\1\0\2", 3)}; }
template <> CreateEventRequest Sample() { return {u"Local\\e", true, false, "sd"}; }
template <> OpenNamedRequest Sample() { return {Kind::Event, u"Local\\e"}; }
template <> CloseRequest Sample() { return {12}; }
template <> ReleaseMutexRequest Sample() { return {16}; }
template <> SetEventRequest Sample() { return {20}; }
template <> ResetEventRequest Sample() { return {24}; }
template <> PulseEventRequest Sample() { return {28}; }
template <> WaitRequest Sample() { return {{4, 8, 12}, true, false}; }
template <> CancelWaitRequest Sample() { return {}; }
template <> UndoWaitRequest Sample() { return {32}; }
template <> WaitingThreadsRequest Sample() { return {36}; }
template <> ServerCountsRequest Sample() { return {}; }
template <> ThreadExitRequest Sample() { return {}; }
template <> CheckExecuteRequest Sample() { return {"/bin/y"}; }
template <> CreateProcessRequest Sample()
{
    return {"/bin/x", {"x", "", "ü"}, {"A=1"}, "/tmp", SampleIdentity(), true, 5, u"Svc"};
}
template <> OpenProcessRequest Sample() { return {40}; }
template <> ProcessInfoRequest Sample() { return {44}; }
template <> ExitCodeRequest Sample() { return {48}; }
template <> TerminateRequest Sample() { return {52, 0xC0000005u}; }
template <> ReportExitRequest Sample() { return {0xFFFFFFFFu}; }
template <> SnapshotRequest Sample() { return {56}; }

// The message of a request, without its code.
template <class T> std::string Body(const T& value)
{
    Writer out;
    Put(out, value);
    return out.Data();
}

template <class T> bool Reads(std::string_view body, T& value)
{
    Reader in(body);
    Get(in, value);
    return in.Done();
}

struct Case
{
    const char* name;
    Code code;
    std::string message;                          // the sample, code first
    bool (*roundTrips)(const std::string& body);  // reads the body back and writes it again
    bool (*reads)(std::string_view body);         // whether the body reads whole and exactly
};

std::vector<Case> EveryRequest()
{
    std::vector<Case> cases;
#define WINSIM_SAMPLE_CASE(name)                                                                                       \
    cases.push_back({#name, Code::name, Encode(Sample<name##Request>()).Data(),                                        \
                     [](const std::string& body) {                                                                     \
                         name##Request back;                                                                           \
                         return Reads(body, back) && Body(back) == body;                                               \
                     },                                                                                                \
                     [](std::string_view body) {                                                                       \
                         name##Request back;                                                                           \
                         return Reads(body, back);                                                                     \
                     }});
    WINSIM_SERVER_REQUESTS(WINSIM_SAMPLE_CASE)
#undef WINSIM_SAMPLE_CASE
    return cases;
}
} // namespace

TEST(ServerProtocol, EveryRequestReadsBackAndRefusesWhatDoesNotFitItsLayout)
{
    auto cases = EveryRequest();
    ASSERT_EQ(cases.size(), static_cast<size_t>(Code::End) - 1) << "one sample per request of the list";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t code = 0;
        std::memcpy(&code, c.message.data(), sizeof code);
        EXPECT_EQ(code, static_cast<uint32_t>(c.code));
        std::string body = c.message.substr(sizeof code);
        EXPECT_TRUE(c.roundTrips(body));
        for (size_t cut = 0; cut < body.size(); ++cut)
            EXPECT_FALSE(c.reads(std::string_view(body).substr(0, cut))) << "truncated to " << cut;
        EXPECT_FALSE(c.reads(body + '\0')) << "a byte too many";
    }
}

// The messages as last released: a change to the file that declares them (a field more, one
// fewer, another type or order) goes with a new protocol version, so that a process of one
// build and a server of another refuse each other instead of misreading. Re-record both here.
TEST(ServerProtocol, AChangeOfTheMessagesRaisesTheProtocolVersion)
{
    constexpr uint32_t kRecordedVersion = 7;
    constexpr uint64_t kRecordedFingerprint = 0xcc9c84a416eaa6d3ull;
    std::ifstream in(WINSIM_SERVER_REQUESTS_FILE, std::ios::binary);
    ASSERT_TRUE(in) << WINSIM_SERVER_REQUESTS_FILE;
    uint64_t fingerprint = 0xcbf29ce484222325ull; // FNV-1a
    for (char c; in.get(c);)
        fingerprint = (fingerprint ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    if (fingerprint != kRecordedFingerprint)
    {
        EXPECT_NE(kProtocolVersion, kRecordedVersion) << "server/requests.h changed: raise kProtocolVersion";
    }
    EXPECT_TRUE(fingerprint == kRecordedFingerprint && kProtocolVersion == kRecordedVersion)
        << "record the version " << kProtocolVersion << " and the fingerprint 0x" << std::hex << fingerprint;
}

TEST(ServerProtocol, FieldsKeepTheirValues)
{
    CreateProcessRequest back;
    ASSERT_TRUE(Reads(Body(Sample<CreateProcessRequest>()), back));
    EXPECT_EQ(back.argv, (std::vector<std::string>{"x", "", "ü"}));
    EXPECT_EQ(back.identity.token, std::string("tok\0en", 6));
    EXPECT_EQ(back.identity.createTime, 0x0123456789ABCDEFull);
    EXPECT_EQ(back.show, 5u);
    EXPECT_EQ(back.service, u"Svc");

    ObjectReply reply;
    EXPECT_EQ(DecodeReply(EncodeReply(ERROR_ALREADY_EXISTS, ObjectReply{8, "sd"}).Data(), reply),
              static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(reply.handle, 8u);
    EXPECT_EQ(reply.descriptor, "sd");
    EXPECT_EQ(DecodeReply(Writer().U32(ERROR_FILE_NOT_FOUND).Data(), reply), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND))
        << "an error's reply is its code alone";
    EXPECT_EQ(DecodeReply(Writer().U32(0).U32(8).Data(), reply), static_cast<uint32_t>(ERROR_INVALID_DATA));
}

TEST(ServerProtocol, CountsAndLengthsBeyondTheMessageAreRefusedBeforeAnyAllocation)
{
    // A count or length of 0xFFFFFFFF in a short message: each must fail at once.
    std::string huge = Writer().U32(0xFFFFFFFFu).Data();
    WaitRequest wait;
    EXPECT_FALSE(Reads(huge, wait));
    CreateProcessRequest create;
    EXPECT_FALSE(Reads(Writer().Bytes("/bin/x").U32(0xFFFFFFFFu).Data(), create));
    EXPECT_FALSE(Reads(Writer().Bytes("/bin/x").U32(0).U32(0xFFFFFFFFu).Data(), create));
    CreateMutexRequest mutex;
    EXPECT_FALSE(Reads(huge, mutex));
    // Three u32 handles need twelve bytes; eleven are not enough.
    EXPECT_FALSE(Reads(Writer().U32(3).U32(4).U32(8).Data() + std::string(3, '\0'), wait));
}

namespace
{
// A connection of the test's own to its machine's server, below the layer.
class RawConnection
{
public:
    RawConnection()
    {
        m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        timeval patience{10, 0}; // a reply that never comes fails the test instead of hanging it
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "server.sock").string();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    bool Send(const std::string& message) { return SendMessage(m_fd, message); }
    // The reply's error code, -1 when the server closed the connection, -2 when nothing came.
    // A server that closes while requests of this connection are still unread in its queue
    // resets it: the next receive fails with ECONNRESET before any reply still queued here.
    int64_t Reply(std::string* message = nullptr)
    {
        char buffer[4096];
        ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0)
            return errno == ECONNRESET ? -1 : -2;
        if (n < 4)
            return -1;
        if (message)
            message->assign(buffer, static_cast<size_t>(n));
        uint32_t error;
        std::memcpy(&error, buffer, sizeof error);
        return error;
    }
    // The reply's fields, with its error code (-1 or -2 as Reply).
    template <class Fields> int64_t Reply(Fields& fields)
    {
        std::string message;
        int64_t error = Reply(&message);
        return error < 0 ? error : DecodeReply(message, fields);
    }
    // The peer reads nothing more: a reply to it cannot be sent.
    void StopReading() { shutdown(m_fd, SHUT_RD); }
    // Says hello as a thread of this process that owns nothing.
    bool Hello()
    {
        return Send(Encode(HelloThreadRequest{kProtocolVersion, static_cast<uint32_t>(getpid()), 0xFFFFFFF0u}).Data()) &&
               Reply() == ERROR_SUCCESS;
    }

private:
    int m_fd = -1;
};

// The server still serves this process: a named mutex of its own opens.
void ExpectServerAnswers(HANDLE mine)
{
    winsim::UniqueHandle again(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\fuzz-alive"));
    ASSERT_TRUE(again) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
}
} // namespace

TEST(ServerProtocol, HostileAndTruncatedMessagesEndOnlyTheirConnection)
{
    winsim::UniqueHandle mine(CreateMutexW(nullptr, FALSE, u"Local\\fuzz-alive"));
    ASSERT_TRUE(mine);

    // The message that once made the server allocate about 100 GB: a CreateProcess whose
    // argument count is 0xFFFFFFFF.
    {
        RawConnection c;
        ASSERT_TRUE(c.Ok() && c.Hello());
        ASSERT_TRUE(c.Send(Writer().U32(static_cast<uint32_t>(Code::CreateProcess)).U32(0).U32(0xFFFFFFFFu).Data()));
        EXPECT_EQ(c.Reply(), ERROR_INVALID_DATA);
        EXPECT_EQ(c.Reply(), -1) << "the connection is dropped";
    }
    ExpectServerAnswers(mine.Get());

    std::mt19937 random(20261216);
    for (const auto& sample : EveryRequest())
    {
        SCOPED_TRACE(sample.name);
        if (sample.code == Code::HelloProcess || sample.code == Code::HelloThread || sample.code == Code::StopServer)
            continue; // opening requests, refused after the hello
        std::string message = sample.message;
        std::vector<std::string> hostile;
        for (size_t cut = 4; cut < message.size(); cut += 1 + message.size() / 8)
            hostile.push_back(message.substr(0, cut));
        hostile.push_back(message + "xyz");
        for (int round = 0; round < 8; ++round)
        {
            std::string noise = message.substr(0, 4);
            for (size_t n = 1 + random() % 64; n > 0; --n)
                noise.push_back(static_cast<char>(random()));
            hostile.push_back(noise);
        }
        for (const auto& bad : hostile)
        {
            RawConnection c;
            ASSERT_TRUE(c.Ok() && c.Hello());
            ASSERT_TRUE(c.Send(bad));
            // Refused with an error and the end of the connection; noise that happens to fit
            // its layout is answered as a request.
            int64_t reply = c.Reply();
            EXPECT_NE(reply, -2);
            if (reply == ERROR_INVALID_DATA || reply == ERROR_INVALID_FUNCTION)
            {
                EXPECT_EQ(c.Reply(), -1);
            }
        }
        ExpectServerAnswers(mine.Get());
    }

    // Before the hello only an opening request is heard.
    RawConnection early;
    ASSERT_TRUE(early.Ok());
    ASSERT_TRUE(early.Send(Encode(CloseRequest{4}).Data()));
    EXPECT_EQ(early.Reply(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(early.Reply(), -1);
    ExpectServerAnswers(mine.Get());
}

// A client that sends and never reads its replies costs only its own connection: the server
// serves everyone else meanwhile and drops it once its replies pile up.
TEST(ServerProtocol, AClientThatNeverReadsIsDroppedAndStallsNobody)
{
    winsim::UniqueHandle mine(CreateMutexW(nullptr, FALSE, u"Local\\fuzz-alive"));
    ASSERT_TRUE(mine);
    auto greedy = std::make_unique<RawConnection>();
    ASSERT_TRUE(greedy->Ok() && greedy->Hello());
    const std::string snapshot = Encode(SnapshotRequest{}).Data();
    int sent = 0;
    while (sent < 20000 && greedy->Send(snapshot))
        ++sent;
    EXPECT_LT(sent, 20000) << "the server stops taking requests once it dropped the connection";

    std::promise<void> done;
    std::future<void> served = done.get_future();
    std::thread other([&] {
        ExpectServerAnswers(mine.Get());
        done.set_value();
    });
    EXPECT_EQ(served.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "another client is served while one never reads";
    int64_t reply = 0;
    int replies = 0;
    while ((reply = greedy->Reply()) >= 0)
        ++replies;
    EXPECT_EQ(reply, -1) << "the connection was closed after " << replies << " replies";
    greedy.reset(); // lets a stalled server go on, so that the other client's call ends
    other.join();
}

// A connection that never says hello is closed within a few seconds, and so is every other
// one whose time is up at once, not one a turn.
TEST(ServerProtocol, AConnectionWithoutAHelloIsClosed)
{
    winsim::UniqueHandle mine(CreateMutexW(nullptr, FALSE, u"Local\\fuzz-alive"));
    ASSERT_TRUE(mine) << "the server runs";
    const auto opened = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 12; ++i)
    {
        silent.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(silent.back()->Ok());
    }
    for (auto& connection : silent)
        EXPECT_EQ(connection->Reply(), -1) << "closed by the server within the receive patience";
    // The hello time is five seconds; one closed a second would take eleven more.
    EXPECT_LT(std::chrono::steady_clock::now() - opened, std::chrono::seconds(9));
}

// More connections at once than the server keeps threads for are all served, also while every
// one of them waits for its reply at the same time, and the server serves on once they close.
TEST(ServerProtocol, ManyConnectionsAtOnceAreAllServed)
{
    winsim::UniqueHandle mine(CreateMutexW(nullptr, FALSE, u"Local\\fuzz-alive"));
    ASSERT_TRUE(mine);
    std::vector<std::unique_ptr<RawConnection>> many;
    for (int i = 0; i < 100; ++i)
    {
        many.push_back(std::make_unique<RawConnection>());
        ASSERT_TRUE(many.back()->Ok() && many.back()->Hello()) << "connection " << i;
    }
    const std::string counts = Encode(ServerCountsRequest{}).Data();
    // The loop serves each connection's first requests itself; a thread each then, as far as
    // the threads go, and the loop again beyond them.
    for (int round = 0; round < 12; ++round)
    {
        for (auto& connection : many)
            ASSERT_TRUE(connection->Send(counts));
        for (size_t i = 0; i < many.size(); ++i)
            EXPECT_EQ(many[i]->Reply(), ERROR_SUCCESS) << "connection " << i << ", round " << round;
    }
    many.clear();
    ExpectServerAnswers(mine.Get());
}

// A wait satisfied for a connection whose peer reads no more: its reply cannot go, so the
// release that satisfied it drops that connection, and the mutex the wait took is abandoned
// to the next waiter.
TEST(ServerProtocol, AMutexTakenForAConnectionThatCannotHearItIsAbandoned)
{
    winsim::UniqueHandle held(CreateMutexW(nullptr, TRUE, u"Local\\deaf-taker"));
    ASSERT_TRUE(held);
    RawConnection deaf, probe;
    ASSERT_TRUE(deaf.Ok() && deaf.Hello() && probe.Ok() && probe.Hello());
    ObjectReply opened;
    ASSERT_TRUE(deaf.Send(Encode(OpenNamedRequest{Kind::Mutex, u"Local\\deaf-taker"}).Data()));
    ASSERT_EQ(deaf.Reply(opened), ERROR_SUCCESS);
    ASSERT_TRUE(deaf.Send(Encode(WaitRequest{{opened.handle}, false, false}).Data()));
    CountReply waiting;
    for (int i = 0; i < 500 && waiting.count == 0; ++i)
    {
        ASSERT_TRUE(probe.Send(Encode(WaitingThreadsRequest{opened.handle}).Data()));
        ASSERT_EQ(probe.Reply(waiting), ERROR_SUCCESS);
        if (waiting.count == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(waiting.count, 1u) << "the wait is kept";
    deaf.StopReading();

    ASSERT_TRUE(ReleaseMutex(held.Get()));
    EXPECT_EQ(WaitForSingleObject(held.Get(), 10000), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(held.Get()));
}
