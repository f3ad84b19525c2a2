/*
 * Runs libcurl transfers on one easy handle, turning refused options into exceptions. Construction
 * starts libcurl once and points the error buffer and callbacks at this object. Perform keeps the
 * caller's sink for one curl_easy_perform only, and WriteBody feeds each piece to it, parking any
 * exception for Perform to rethrow after libcurl returns. PerformInto adds a size cap, and the
 * getters read what libcurl recorded.
 */
#include "base/Curl.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

namespace base {

void InitCurlOnce() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    // The result is static, so every later call rethrows the first call's failure instead of
    // trying curl_global_init again.
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl cannot start: ") +
                                 curl_easy_strerror(result));
    }
}

CurlEasy::CurlEasy() {
    InitCurlOnce();
    handle_.reset(curl_easy_init());
    if (!handle_) {
        throw std::runtime_error("libcurl cannot create a transfer handle");
    }
    SetOwnOptions();
}

CurlEasy::~CurlEasy() = default;

void CurlEasy::Check(CURLcode result) {
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("libcurl rejected a transfer option: ") +
                                 curl_easy_strerror(result));
    }
}

void CurlEasy::SetOwnOptions() {
    Set(CURLOPT_ERRORBUFFER, errorText_);
    Set(CURLOPT_WRITEFUNCTION, &CurlEasy::WriteBody);
    Set(CURLOPT_WRITEDATA, this);
    // Time-outs must not raise signals: transfers run on worker threads.
    Set(CURLOPT_NOSIGNAL, 1L);
    // A default stop_token can never stop, so the progress callback is turned on only once SetStop
    // supplies a stoppable token.
    if (stop_.stop_possible()) {
        Set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::Progress);
        Set(CURLOPT_XFERINFODATA, this);
        Set(CURLOPT_NOPROGRESS, 0L);
    }
}

void CurlEasy::SetStop(std::stop_token stop) {
    stop_ = std::move(stop);
    SetOwnOptions();
}

int CurlEasy::Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    return static_cast<const CurlEasy*>(self)->stop_.stop_requested() ? 1 : 0;
}

void CurlEasy::SetHeaders(const std::vector<std::string>& lines) {
    std::unique_ptr<curl_slist, SlistFree> list;
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        // curl_slist_append returns the head it was given once the list is non-empty, so reset
        // alone would free the grown list; release comes first. When an append fails, list still
        // owns and frees what was built.
        list.release();
        list.reset(grown);
    }
    // libcurl uses the list in place, so headers_ keeps it; the handle is pointed at the new list
    // before the old one is freed. No lines give a null list, which clears the headers.
    Set(CURLOPT_HTTPHEADER, list.get());
    headers_ = std::move(list);
}

void CurlEasy::SetTimeouts(const CurlTimeouts& timeouts) {
    Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    Set(CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Aborts a transfer that moves under one byte per second for the stall time; a stall of 0
    // becomes 1 second, because 0 would turn the check off.
    Set(CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(std::max<std::chrono::seconds::rep>(timeouts.stall.count(), 1)));
}

size_t CurlEasy::WriteBody(char* data, size_t size, size_t count, void* self) noexcept {
    auto* easy = static_cast<CurlEasy*>(self);
    const size_t bytes = size * count;
    try {
        // Without a sink the piece is dropped; returning anything other than bytes stops libcurl
        // with CURLE_WRITE_ERROR.
        if (!easy->sink_ || easy->sink_(std::string_view(data, bytes))) {
            return bytes;
        }
    } catch (...) {
        easy->sinkError_ = std::current_exception();
    }
    return CURL_WRITEFUNC_ERROR;
}

CURLcode CurlEasy::Perform(BodySink sink) {
    errorText_[0] = '\0';
    if (stop_.stop_requested()) {
        return CURLE_ABORTED_BY_CALLBACK;
    }
    sink_ = std::move(sink);
    sinkError_ = nullptr;
    const CURLcode code = curl_easy_perform(handle_.get());
    sink_ = nullptr;
    if (sinkError_) {
        std::rethrow_exception(std::exchange(sinkError_, nullptr));
    }
    return code;
}

CURLcode CurlEasy::PerformInto(std::string& body, size_t most) {
    body.clear();
    const auto announced = static_cast<curl_off_t>(
        std::min<std::uintmax_t>(most, std::numeric_limits<curl_off_t>::max()));
    Set(CURLOPT_MAXFILESIZE_LARGE, announced);
    bool tooLarge = false;
    CURLcode code = CURLE_OK;
    try {
        code = Perform([&body, &tooLarge, most](std::string_view piece) {
            // body never exceeds most, so the subtraction cannot wrap: most 10, body 8 and piece 3
            // give 3 > 2, refused with nothing appended.
            tooLarge = piece.size() > most - body.size();
            if (!tooLarge) {
                body += piece;
            }
            return !tooLarge;
        });
    } catch (...) {
        Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t{0});
        throw;
    }
    // A later Perform on this handle must not inherit the limit.
    Set(CURLOPT_MAXFILESIZE_LARGE, curl_off_t{0});
    // A refused piece comes back as CURLE_WRITE_ERROR and is reported as CURLE_FILESIZE_EXCEEDED,
    // the code libcurl gives itself for an announced length over the limit.
    return tooLarge ? CURLE_FILESIZE_EXCEEDED : code;
}

std::string CurlEasy::ErrorText(CURLcode code) const {
    return errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code);
}

long CurlEasy::ResponseCode() const {
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    return status;
}

curl_off_t CurlEasy::AnnouncedLength() const {
    curl_off_t length = -1;
    curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length;
}

long CurlEasy::ConnectionsOpened() const {
    long opened = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_NUM_CONNECTS, &opened);
    return opened;
}

}  // namespace base
