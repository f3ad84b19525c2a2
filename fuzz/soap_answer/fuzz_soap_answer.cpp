// The SOAP answer reader, fed an answer body as both operations read it: the usage report's,
// which has no result, and the update list's, which has one.

#include "base/Encoding.h"
#include "common/FuzzCheck.h"
#include "soap/Envelope.h"
#include "soap/Errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

// An operation with six typed inputs and hasResult false, so ReadAs requires that any answer
// ReadAnswer reads for it without throwing gives no result.
const soap::Operation kAddSub{.name = "AddSub",
                              .inputs = {{"Key", soap::ParamType::String},
                                         {"JS_ZDJ", soap::ParamType::Float},
                                         {"JS_ZGJ", soap::ParamType::Float},
                                         {"GoodsCount", soap::ParamType::Int64},
                                         {"PJJ", soap::ParamType::Float},
                                         {"Version", soap::ParamType::String}},
                              .hasResult = false};
// No inputs and hasResult true, so a body read here without an exception must give a result, and
// that result must be valid UTF-8.
const soap::Operation kGetUpGradeFileList{.name = "GetUpGradeFileList", .hasResult = true};
const std::string kEndpoint = "http://127.0.0.1:1/Query.asmx";

void ReadAs(std::string_view body, const soap::Operation& operation, int status) {
    // Only soap::Fault and soap::AnswerError are expected refusals; any other exception leaves the
    // fuzz target uncaught and is reported as a crash.
    try {
        const std::optional<std::string> result =
            soap::ReadAnswer(body, operation, kEndpoint, status);
        fuzz::Check(result.has_value() == operation.hasResult,
                    "a result exactly for the operation that has one");
        fuzz::Check(!result || base::IsValidUtf8(*result), "the result is valid UTF-8", *result);
    } catch (const soap::Fault& fault) {
        fuzz::Check(base::IsValidUtf8(fault.what()), "a fault's text is valid UTF-8", fault.what());
    } catch (const soap::AnswerError& error) {
        fuzz::Check(base::IsValidUtf8(error.what()), "an answer error's text is valid UTF-8",
                    error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // Each input is read twice, for AddSub with status 500 and for GetUpGradeFileList with status
    // 200, so one body is checked under both operations.
    ReadAs(body, kAddSub, 500);
    ReadAs(body, kGetUpGradeFileList, 200);
    return 0;
}
