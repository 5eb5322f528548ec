/*
 * Maps an errno value to a fixed Japanese sentence; the number is an argument, so a caller can
 * save errno before later calls change it.
 */
#include "host/core/error_text.h"

#include <cerrno>

namespace host {

std::string ErrorText(int err) {
  switch (err) {
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOTDIR: return "途中の名前がフォルダではありません";
    case EISDIR: return "同じ名前のフォルダがあります";
    case EEXIST: return "同じ名前のものがすでにあります";
    case ENOTEMPTY: return "フォルダが空ではありません";
    case EACCES: return "アクセスする権限がありません";
    case EPERM: return "この操作は許可されていません";
    case EROFS: return "読み取り専用の場所です";
    case ETXTBSY:
    case EBUSY: return "使用中です";
    case ENOSPC: return "ディスクの空き容量が足りません";
    case EDQUOT: return "ディスクの使用量の上限を超えました";
    case EFBIG: return "ファイルが大きすぎます";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "リンクをたどれません";
    case EMLINK: return "リンクが多すぎます";
    case EXDEV: return "別のファイルシステムへは移せません";
    case ENOMEM: return "メモリが足りません";
    // EMFILE is the process's limit, ENFILE the whole system's.
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case EIO: return "読み書きの途中でエラーが起きました";
    case ENXIO:
    case ENODEV: return "デバイスがありません";
    case EAGAIN: return "一時的に使えません";
    case EINTR: return "途中で中断されました";
    case EBADF: return "ファイルが開かれていません";
    case EINVAL: return "指定が正しくありません";
    case EOVERFLOW: return "値が大きすぎます";
    // Linux gives EOPNOTSUPP the same number, so adding it as a case would not compile.
    case ENOTSUP: return "この操作には対応していません";
    default: break;
  }
  // Keeps the number so an unlisted error can still be looked up; 0 ends here too.
  return "システムエラー（番号 " + std::to_string(err) + "）";
}

}  // namespace host
