// Whole PDF files through the native reader, on the calling thread so a
// crash shows one stack and runs repeat exactly. An encrypted file that the
// empty password does not open is read again with the password of the
// encrypted seeds, so mutations reach the decryption of its objects.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pdf/extract_pdf.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto source = scrivex_fuzz::binary_source(data, size, scrivex_core::format::InputFormat::Pdf, "fuzz.pdf");
  constexpr std::size_t kSingleThread = 1;
  const std::span<const std::uint8_t> bytes(data, size);
  auto document = scrivex_core::pdf::extract_pdf(bytes, source, "pdf-native", kSingleThread);
  if (!document.ok() && document.error().payload().starts_with("document is encrypted")) {
    (void)scrivex_core::pdf::extract_pdf(bytes, source, "pdf-native", kSingleThread,
                                         scrivex_core::pdf::PdfLoadOptions{"user", std::nullopt});
  }
  return 0;
}
