// The run's encoder and decoder.
#include "archive/run_codecs.h"

#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Holds the encoder and decoder, which are null until Make; OnParagraphs and the accessors
// dereference them, so Make must come first.
RunCodecs::RunCodecs() = default;
// Defined here because unique_ptr can delete the codecs only where their types are complete.
RunCodecs::~RunCodecs() = default;

void RunCodecs::Make() {
  encoder_ = std::make_unique<DensedEncoder>();
  decoder_ = std::make_unique<DensedDecoder>();
}

bool RunCodecs::OnParagraphs() const {
  return dos::OnParagraph(encoder_->WorkBuffer()) && dos::OnParagraph(encoder_->CodeBuffer()) &&
         dos::OnParagraph(decoder_->WorkBuffer()) && dos::OnParagraph(decoder_->CodeBuffer());
}

}  // namespace kelvo
