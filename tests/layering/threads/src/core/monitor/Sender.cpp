/*
 * Starts a thread with an empty body and detaches it, since destroying a joinable std::thread
 * calls std::terminate.
 */
#include <thread>

void SendLater()
{
    std::thread sender([] {});
    sender.detach();
}
