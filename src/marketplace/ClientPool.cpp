/*
 * Lends gateway clients one request at a time. Borrow takes the most recently returned idle client
 * under the mutex, or makes a new one, and the Lease destructor hands it back through GiveBack,
 * which keeps it only when reuse is on.
 */
#include "marketplace/ClientPool.h"

#include <new>
#include <utility>

namespace marketplace {

ClientPool::Lease::Lease(ClientPool& pool, std::unique_ptr<THTTPClient> client)
    : pool_(pool), client_(std::move(client)) {}

ClientPool::Lease::~Lease() {
    pool_.GiveBack(std::move(client_));
}

ClientPool::ClientPool(std::string gatewayUrl, bool reuse)
    : url_(std::move(gatewayUrl)), reuse_(reuse) {}

ClientPool::Lease ClientPool::Borrow() {
    std::unique_ptr<THTTPClient> client;
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            client = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // The client is built outside the lock, so a slow or throwing constructor does not block other
    // borrowers.
    if (!client) {
        client = std::make_unique<THTTPClient>(url_);
    }
    return Lease(*this, std::move(client));
}

void ClientPool::GiveBack(std::unique_ptr<THTTPClient> client) noexcept {
    // Without reuse the client is destroyed here, together with the parameter.
    if (!reuse_) {
        return;
    }
    const std::lock_guard lock(mutex_);
    try {
        idle_.push_back(std::move(client));
    } catch (const std::bad_alloc&) {
        // Dropped: the next borrower makes a new one.
    }
}

}  // namespace marketplace
