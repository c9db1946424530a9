#include <thread>

// Asking for the core count starts no thread.
unsigned Cores()
{
    return std::thread::hardware_concurrency();
}
