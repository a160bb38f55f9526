// event_stream.h — the bytes a page's event stream carries: the session's messages framed as
// server-sent events and, for a browser that takes it, compressed as one gzip stream for the
// whole connection.
//
// Every update's message repeats the same gauge and element numbers, the same opening of the
// same states; a deflate stream finds them in what it already sent, so a message of every needle
// moving shrinks to a fraction of its text. After each write the compressor is flushed to a byte
// boundary (a sync flush), so everything given so far can be decoded from the bytes returned: the
// page sees each update when it is sent, never when a compression buffer happens to fill. The
// gzip member is never closed (the stream runs until the page goes away), so no trailer is
// written.
//
// The pages that are in step receive the same messages at each update, so the session
// compresses them once for all (PanelSession::next_compressed): a page's stream is GZIP_HEADER,
// then raw deflate pieces, its own or the shared ones. Pieces of different compressors make one
// valid stream because each starts on a byte boundary, and a page changes over to the shared
// pieces only where their compressor was fully flushed and so refers to nothing before.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace serve {

// "data: <message>\n\n" for each message; with none, a comment line, which keeps the
// connection seen alive by the page and by anything in between.
std::string event_frames(const std::vector<std::string>& messages);

// Whether an Accept-Encoding header takes gzip (named, or "*", and not with q=0).
bool accepts_gzip(std::string_view accept_encoding);

// The gzip member header a compressed stream starts with (no name, no time, unknown system).
inline constexpr std::string_view GZIP_HEADER{"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10};
// An empty stored block: what a sync flush writes with nothing to compress. A page on the shared
// pieces is sent it when nothing happened, to show the connection alive without adding a byte to
// what its decoder holds (the shared pieces refer back into that).
inline constexpr std::string_view EMPTY_DEFLATE_BLOCK{"\x00\x00\x00\xff\xff", 5};

// A raw deflate stream (no header) in pieces, each ending on a byte boundary.
class DeflateStream {
 public:
  // zlib's compression level: 1 is the quickest, 9 the smallest. The messages are short and
  // alike, so the quickest finds most there is to find: with every needle moving level 6 makes
  // the stream a fifth smaller than level 1, for three to four times the work per page.
  static constexpr int DEFAULT_LEVEL = 1;

  explicit DeflateStream(int level = DEFAULT_LEVEL);
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // The compressed bytes of `text`, sync-flushed; with `forget`, fully flushed, so that what is
  // written next refers to nothing written before. Empty when zlib failed (out of memory), after
  // which the stream is no use.
  std::string write(std::string_view text, bool forget = false);
  bool failed() const { return failed_; }

 private:
  std::unique_ptr<z_stream_s> z_;
  bool failed_ = false;
};

}  // namespace serve
