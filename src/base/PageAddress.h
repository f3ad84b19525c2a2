#pragma once

#include <string_view>

namespace base {

// Whether a page shown in the program may load the resource at address, a URL as text: any http
// or https address may; a file: address (no host, or "localhost") only when its path lies below
// workDir, the absolute directory GetWorkDir gives; no other address may.
//
// A file path is judged as the address writes it: percent-escapes decoded, then ".", ".." and
// repeated slashes resolved as text. Symbolic links are not followed, so that data files linked
// into the work directory load. Addresses that a browser could read in more than one way are
// refused: raw blanks, control characters or backslashes, a bad escape, an escaped "/" or NUL.
// Never throws.
bool PageMayLoad(std::string_view address, std::string_view workDir);

}  // namespace base
