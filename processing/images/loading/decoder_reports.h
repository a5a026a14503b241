// What the decoders under libvips report while they read a picture. Many of
// them only warn about pixel data that is missing or cannot be decoded: the
// loader then goes on and hands over a picture with a black or garbled part.
// Their words reach us through libvips's warning handler, from whichever
// thread decodes, so a report can be told to belong to one rewrite only
// while that rewrite runs alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tobelin {

// Installs the handler; libvips must be started.
void listen_to_decoder_reports();

// How many reports the process has heard so far: a rewrite that runs beside
// others compares the count before and after it.
uint64_t decoder_reports_heard();

// The reports of one rewrite that runs alone, from construction on.
class DecoderReports {
public:
    DecoderReports();
    ~DecoderReports();
    DecoderReports(const DecoderReports&) = delete;
    DecoderReports& operator=(const DecoderReports&) = delete;

    // Forgets what was heard, to watch one more attempt.
    void restart();

    // What was heard while the header was read (the rewrite marks that
    // moment with mark_header_read), each text once.
    std::vector<std::string> with_header() const;
    // What was heard after it, each text once, leaving out texts that the
    // header already gave: a loader reads the header again when it decodes.
    std::vector<std::string> with_pixels() const;
};

// Marks the end of the header's reading for the record that is running, if
// any; the rewrite calls it once its header is open.
void mark_header_read();

}  // namespace tobelin
