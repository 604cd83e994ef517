#pragma once
// One copy of the program runs per user profile. The first start listens on a local socket named
// after the user and the profile; a second start hands its command line to the first over it and
// exits. A socket left by a crashed run answers nobody and is taken over. User-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace kiv {

class InstanceChannel {
public:
    // The socket path for the profile directory (the configuration directory of the user).
    static std::string NameFor(const std::string& profileDirectory);

    explicit InstanceChannel(std::string name);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // Hands the arguments to the copy that listens; true once it has taken them, false when no
    // copy answers within the time.
    bool HandOff(const std::vector<std::string>& arguments, int timeoutMs = 3000);
    // Listens (removing a stale socket first); every hand-off then calls the receiver with its
    // arguments, on the user-interface thread. False when the socket cannot be made.
    bool Listen(std::function<void(std::vector<std::string>)> receiver);

private:
    std::string m_name;
    std::unique_ptr<QLocalServer> m_pServer;
    std::function<void(std::vector<std::string>)> m_receiver;
};

}  // namespace kiv
