// The run's encoder and decoder, held for whoever runs the archive layer
// without naming the codec's types: each owns its WorkBuffer and
// CodeBuffer. They are made once, at start-up, and kept to the end of the
// run.
#pragma once
#include <memory>

namespace kelvo {

class DensedEncoder;
class DensedDecoder;

class RunCodecs {
 public:
  RunCodecs();
  ~RunCodecs();
  RunCodecs(const RunCodecs&) = delete;
  RunCodecs& operator=(const RunCodecs&) = delete;

  // Makes the encoder and the decoder with their buffers (running out of
  // memory is the run's allocation failure).
  void Make();
  // Whether every buffer of both starts on a paragraph (16-byte) boundary.
  bool OnParagraphs() const;
  // The two, once made.
  DensedEncoder& Encoder() const { return *encoder_; }
  DensedDecoder& Decoder() const { return *decoder_; }

 private:
  std::unique_ptr<DensedEncoder> encoder_;
  std::unique_ptr<DensedDecoder> decoder_;
};

}  // namespace kelvo
