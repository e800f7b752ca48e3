// Feeds arbitrary bytes to the sysop's key decoder, three ways: all at once, one byte at
// a time, and in pieces with time passing between them as the bytes themselves say.
// Stops at the first broken promise: the same bytes cut differently giving other keys,
// a key that is neither a character nor a scan code, a NUL as a key, or bytes still
// waiting once the timeout has passed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/os/key_decoder.hpp"

namespace {

using hgp::platform::KeyDecoder;
using hgp::platform::LocalKey;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key_decoder_fuzz: %s\n", what);
  std::abort();
}

void TakeAll(KeyDecoder& decoder, std::vector<LocalKey>& keys) {
  while (const std::optional<LocalKey> key = decoder.Take()) {
    if (key->character != 0 && key->scan_code != 0)
      Fail("a key with both a character and a scan code");
    if (key->character == 0 && key->scan_code == 0) Fail("a NUL given as a key");
    if (key->alt && key->scan_code == 0) Fail("an Alt key without a scan code");
    keys.push_back(*key);
  }
}

// Lets the timeout pass: nothing may be left waiting after it.
void Finish(KeyDecoder& decoder, std::vector<LocalKey>& keys) {
  decoder.Elapse(KeyDecoder::kEscapeTimeoutMilliseconds);
  TakeAll(decoder, keys);
  if (decoder.Pending()) Fail("bytes still wait after the timeout");
  if (decoder.MillisecondsUntilTimeout() != -1) Fail("a timeout with nothing waiting");
}

void CheckTimeout(const KeyDecoder& decoder) {
  const int left = decoder.MillisecondsUntilTimeout();
  if (decoder.Pending() ? (left < 0 || left > KeyDecoder::kEscapeTimeoutMilliseconds)
                        : left != -1) {
    Fail("a timeout out of its range");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  KeyDecoder whole;
  std::vector<LocalKey> whole_keys;
  whole.Feed(bytes);
  CheckTimeout(whole);
  TakeAll(whole, whole_keys);
  Finish(whole, whole_keys);

  KeyDecoder bytewise;
  std::vector<LocalKey> bytewise_keys;
  for (char byte : bytes) {
    bytewise.Feed(std::string_view(&byte, 1));
    CheckTimeout(bytewise);
    TakeAll(bytewise, bytewise_keys);
  }
  Finish(bytewise, bytewise_keys);
  if (bytewise_keys != whole_keys) Fail("one byte at a time gave other keys than all at once");

  // In pieces: a byte of 0xF0 to 0xFF is a pause of (byte - 0xF0) * 5 ms instead.
  KeyDecoder paused;
  std::vector<LocalKey> paused_keys;
  size_t start = 0;
  for (size_t at = 0; at <= size; ++at) {
    if (at < size && data[at] < 0xF0) continue;
    paused.Feed(bytes.substr(start, at - start));
    CheckTimeout(paused);
    if (at < size) paused.Elapse((data[at] - 0xF0) * 5);
    CheckTimeout(paused);
    TakeAll(paused, paused_keys);
    start = at + 1;
  }
  Finish(paused, paused_keys);
  return 0;
}
