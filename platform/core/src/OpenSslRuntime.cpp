#include <core/Logger.h>

#include <openssl/crypto.h>

namespace core {
namespace {

// OpenSSL frees its global state in an exit handler, while work on other threads may still use it
// (a save naming its files, a transfer, a model being deciphered): such work then crashes the exit.
// Its state stays until the process is gone instead. This has to be OpenSSL's first initialisation,
// hence a static object of the core library made before main() runs, and before the library's other
// static objects (whichever file or batch of files they are compiled in).
struct OpenSslRuntime {
    OpenSslRuntime() {
        if (OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
            Logger::error("the crypto library could not be initialised");
    }
};

const OpenSslRuntime g_openSslRuntime __attribute__((init_priority(101)));

} // namespace
} // namespace core
