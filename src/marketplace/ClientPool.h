#pragma once

#include "marketplace/unit_TaoBaoHTTPClient.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace marketplace {

// The gateway clients of one search run. A request borrows a client for its length and gives it
// back; the next request that borrows it goes out on the connection the client's libcurl handle
// kept, when the gateway kept it (otherwise on a new one, and a kept connection the gateway has
// closed meanwhile is tried again on a new one by libcurl). Requests that overlap borrow
// different clients, so a run with N requests in flight never makes more than N clients, nor
// more than N connections to a gateway that keeps them. Thread-safe.
class ClientPool {
  public:
    // A client lent to one request; it goes back to the pool with the lease.
    class Lease {
      public:
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        THTTPClient& client() const { return *client_; }

      private:
        friend class ClientPool;
        Lease(ClientPool& pool, std::unique_ptr<THTTPClient> client);

        ClientPool& pool_;
        std::unique_ptr<THTTPClient> client_;
    };

    // reuse false: every lease gets a client of its own, made for it and dropped with it, so
    // that every request goes out on a new connection.
    ClientPool(std::string gatewayUrl, bool reuse);
    ClientPool(const ClientPool&) = delete;
    ClientPool& operator=(const ClientPool&) = delete;

    // A client nobody is using, or a new one when there is none. The borrower sets what the
    // request needs (its stop, its time-outs) anew: the client keeps what the last borrower
    // set. Throws what THTTPClient's constructor throws.
    Lease Borrow();

  private:
    void GiveBack(std::unique_ptr<THTTPClient> client) noexcept;

    const std::string url_;
    const bool reuse_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<THTTPClient>> idle_;
};

}  // namespace marketplace
