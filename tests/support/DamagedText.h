#pragma once

// Damaged outside text for the readers' tests. Each input is handed over in two buffers: an
// exact-size heap copy, with no byte after the text, where AddressSanitizer sees a read at or
// past the end; and a copy followed by bytes that would change what is read (a low surrogate, a
// quote, closing brackets and tags), so that a reader that looks past the end reads differently
// even in a build without sanitizers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velmoran::test
{
/** Runs check on each edge input, then on every prefix of every seed (the empty text and each
    whole seed too), then on 1500 mutations of each seed: one to four steps that each flip bits
    of a byte, put a byte anywhere, insert a token that readers find hard to stop at (a surrogate
    in each form, an escape or reference start, a quote, the end of markup), repeat a piece or
    cut the text short, drawn from a fixed random seed so that every run checks the same texts. The text is in
    the test's trace; the run stops at the first text that fails. */
void checkDamagedTexts (std::span<const std::string> edges, std::span<const std::string> seeds,
                        const std::function<void (const std::string&)>& check);

/** Exactly the bytes of a text, on the heap, with nothing after them. */
class ExactCopy
{
public:
    explicit ExactCopy (std::string_view text);

    const char* data() const { return bytes.get(); }
    std::size_t size() const { return numBytes; }

private:
    std::unique_ptr<char[]> bytes;
    std::size_t numBytes;
};

/** The text followed by bytes that would change what is read if they were read; the reader is
    told only the text's own size. */
std::string withBytesPastTheEnd (std::string_view text);
} // namespace velmoran::test
