// zarnu-bench-websocket PORT DATA: the least a client can do to run one queued job on the local
// Space at 127.0.0.1:PORT, with blocking sockets and nothing else: the WebSocket handshake on
// "/queue/join", the session hash when asked, the job's data (DATA, a JSON array) when asked, and
// reading until "process_completed". Prints the milliseconds from connecting to that message.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "zarnu-bench-websocket: %s\n", why);
    return 1;
}

bool readExactly(int socket, char* into, size_t count) {
    while (count > 0) {
        const ssize_t got = recv(socket, into, count, 0);
        if (got <= 0)
            return false;
        into += got;
        count -= size_t(got);
    }
    return true;
}

bool sendAll(int socket, const std::string& bytes) {
    return send(socket, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
}

// A client's text frame must be masked; a mask of zeros leaves the payload as it is.
bool sendText(int socket, const std::string& text) {
    std::string frame("\x81", 1);
    if (text.size() < 126) {
        frame += char(0x80 | text.size());
    } else {
        frame += char(0x80 | 126);
        frame += char(text.size() >> 8);
        frame += char(text.size() & 0xff);
    }
    frame.append(4, '\0');
    return sendAll(socket, frame + text);
}

// The payload of the next data frame from the server (unmasked, unfragmented).
bool readFrame(int socket, std::string& payload) {
    for (;;) {
        unsigned char head[2];
        if (!readExactly(socket, reinterpret_cast<char*>(head), 2))
            return false;
        unsigned long long length = head[1] & 0x7f;
        const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
        if (extra > 0) {
            unsigned char bytes[8];
            if (!readExactly(socket, reinterpret_cast<char*>(bytes), size_t(extra)))
                return false;
            length = 0;
            for (int i = 0; i < extra; ++i)
                length = (length << 8) | bytes[i];
        }
        payload.assign(length, '\0');
        if (!readExactly(socket, payload.data(), length))
            return false;
        const int opcode = head[0] & 0x0f;
        if (opcode == 0x8)
            return false;
        if (opcode == 0x1)
            return true;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return fail("usage: zarnu-bench-websocket PORT DATA");
    const int port = std::atoi(argv[1]);
    const std::string session = "\"fn_index\":0,\"session_hash\":\"benchfloor\"";
    const auto start = std::chrono::steady_clock::now();

    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("cannot connect");
    const std::string handshake =
        "GET /queue/join HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\n\r\n";
    if (!sendAll(socket, handshake))
        return fail("cannot send the handshake");
    std::string answer;
    for (char byte; answer.find("\r\n\r\n") == std::string::npos;) {
        if (!readExactly(socket, &byte, 1))
            return fail("no handshake answer");
        answer += byte;
    }
    if (answer.compare(0, 12, "HTTP/1.1 101") != 0)
        return fail("the handshake was refused");

    for (std::string message;;) {
        if (!readFrame(socket, message))
            return fail("the queue closed before the job completed");
        if (message.find("\"send_hash\"") != std::string::npos)
            sendText(socket, "{" + session + "}");
        else if (message.find("\"send_data\"") != std::string::npos)
            sendText(socket,
                     "{\"data\":" + std::string(argv[2]) + ",\"event_data\":null," + session + "}");
        else if (message.find("\"process_completed\"") != std::string::npos) {
            if (message.find("\"success\":true") == std::string::npos)
                return fail(("the job failed: " + message).c_str());
            break;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    close(socket);
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(end - start).count());
    return 0;
}
