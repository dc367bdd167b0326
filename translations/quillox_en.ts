<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Application</name>
    <message>
        <source>エラー</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>CrashRecovery</name>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>メモリが足りないため、復元用の写しを読み込めませんでした。写しは次回の起動時のために残します。</source>
        <translation>Not enough memory to read the recovery copy. The copy is kept for the next start.</translation>
    </message>
    <message>
        <source>復元用の写しを読み込めませんでした（%1）。写しは次回の起動時のために残します。</source>
        <translation>The recovery copy could not be read (%1). The copy is kept for the next start.</translation>
    </message>
    <message>
        <source>1 分以内</source>
        <translation>less than a minute ago</translation>
    </message>
    <message>
        <source>%1 分前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1 時間前</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>%1 日前</source>
        <translation>%1 days ago</translation>
    </message>
    <message>
        <source>保存されていない編集が残っています。
%1（%2 最終変更、%3）
この時点までの編集を復元しますか？</source>
        <translation>Unsaved changes were left behind.
%1 (last changed %2, %3)
Restore the changes up to then?</translation>
    </message>
    <message>
        <source>（元のファイル名は使えない文字を含むため、無題として復元します）</source>
        <translation>(Its file name contains characters that cannot be used, so it is restored as Untitled.)</translation>
    </message>
    <message>
        <source>復元用の写し</source>
        <translation>Recovery copy</translation>
    </message>
    <message>
        <source>復元用の写しを書けなくなりました（%1）。保存すれば作業は残ります。</source>
        <translation>The recovery copy can no longer be written (%1). Save to keep your work.</translation>
    </message>
    <message>
        <source>編集中のシートは、次回の起動時に復元できます。</source>
        <translation>The sheet you were editing can be restored at the next start.</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>復元用の写しを置くフォルダーが使えないため、写しは作りません。</source>
        <translation>The folder for recovery copies cannot be used, so no recovery copy is kept.</translation>
    </message>
    <message>
        <source>壊れた写しは次の名前で残しました:
%1</source>
        <translation>The damaged copy is kept under this name:
%1</translation>
    </message>
    <message>
        <source>保存の中断</source>
        <translation>Save Cut Short</translation>
    </message>
    <message>
        <source>前回、次のファイルの保存が途中で止まりました。
%1
保存前の内容がバックアップに残っています。
%2
ファイルをバックアップの内容に戻しますか？</source>
        <translation>Last time, saving this file stopped halfway:
%1
Its content from before the save is in a backup:
%2
Put the backup&apos;s content back into the file?</translation>
    </message>
    <message>
        <source>ファイルを戻せませんでした（%1）。バックアップは残します。</source>
        <translation>The file could not be put back (%1). The backup stays.</translation>
    </message>
    <message>
        <source>バックアップを削除しますか？
%1
「いいえ」では、ファイルとして残します。</source>
        <translation>Remove the backup?
%1
No keeps it as a file.</translation>
    </message>
    <message>
        <source>復元用の写しが壊れていて、読み込めませんでした（%1）。</source>
        <translation>The recovery copy is damaged and could not be read (%1).</translation>
    </message>
    <message>
        <source>（写しの途中が壊れていたため、その手前の変更までを復元します）</source>
        <translation>(The copy is damaged partway: the changes up to the damage are restored.)</translation>
    </message>
    <message>
        <source>（写しの画素の一部が壊れていたため、一部の画素が正しくない場合があります）</source>
        <translation>(Some of the copy&apos;s pixels are damaged: a few pixels may be wrong.)</translation>
    </message>
    <message>
        <source>%1 は読み込めない状態のため、復元用の写しは残します。次回の起動時にもう一度たずねます。</source>
        <translation>%1 cannot be read, so the recovery copy is kept. You will be asked again at the next start.</translation>
    </message>
    <message>
        <source>復元用の写しの一部が壊れていました。</source>
        <translation>Part of the recovery copy was damaged.</translation>
    </message>
    <message>
        <source>復元用の写しが壊れていて、読み込めませんでした。</source>
        <translation>The recovery copy is damaged and could not be read.</translation>
    </message>
    <message>
        <source>復元用の写しの一部が壊れていました。読めた所までを復元しました。</source>
        <translation>Part of the recovery copy was damaged. What could be read was restored.</translation>
    </message>
</context>
<context>
    <name>ExitConfirmation</name>
    <message>
        <source>「%1」の変更は保存されていません。</source>
        <translation>Changes to %1 are not saved.</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>変更を破棄して「%1」を読み込みますか？</source>
        <translation>Discard them and load %1?</translation>
    </message>
    <message>
        <source>終了します、よろしいですか？</source>
        <translation>Quit Quillox?</translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>ビットマップファイル(%1)</source>
        <translation>Bitmap files (%1)</translation>
    </message>
    <message>
        <source>%1ファイル(%2)</source>
        <translation>%1 files (%2)</translation>
    </message>
    <message>
        <source>すべての画像ファイル(%1)</source>
        <translation>All images (%1)</translation>
    </message>
    <message>
        <source>Tiled タイルセット(*.TSX)</source>
        <translation>Tiled tileset (*.tsx)</translation>
    </message>
    <message>
        <source>すべてのファイル(*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>…ほか %1 件</source>
        <translation>…and %1 more</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>このファイル名は使えません。
二重引用符（&quot;）、改行や NUL 文字を含む名前は設定ファイルに保存できないため、別の名前を選んでください。</source>
        <translation>This file name cannot be used.
A name with a double quote (&quot;), a line break or a NUL character cannot be kept in the settings file. Please choose another name.</translation>
    </message>
    <message>
        <source>素材の読込</source>
        <translation>Load Material</translation>
    </message>
    <message>
        <source>フォルダを読み込めません。</source>
        <translation>The folder cannot be read.</translation>
    </message>
    <message>
        <source>このフォルダには読み込める画像ファイルがありません。</source>
        <translation>This folder holds no image file that can be loaded.</translation>
    </message>
    <message>
        <source>編集ファイルの読込</source>
        <translation>Load Edit Sheet</translation>
    </message>
    <message>
        <source>フォルダは編集ファイルとして読み込めません。
画像ファイルを一つ選んでください。</source>
        <translation>A folder cannot be loaded as the edit sheet.
Please choose one image file.</translation>
    </message>
    <message>
        <source>編集ファイルの保存</source>
        <translation>Save Edit Sheet</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>「%1」は、読み込みか保存の後にディスク上で変更されています。
上書きして保存しますか？</source>
        <translation>%1 has changed on disk since it was loaded or last saved.
Save over it?</translation>
    </message>
</context>
<context>
    <name>MainForm</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>読込</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>新規</source>
        <translation>New</translation>
    </message>
    <message>
        <source>破棄</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>全コピー</source>
        <translation>Copy all</translation>
    </message>
    <message>
        <source>編集</source>
        <translation>Edit sheet</translation>
    </message>
    <message>
        <source>素材</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>クリック: 白で消去します
Shift+クリック: 新規作成 (Ctrl+N) またはキャンバスのサイズ (Ctrl+R)</source>
        <translation>Click: clear to white
Shift+click: New Sheet (Ctrl+N) or Canvas Size (Ctrl+R)</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <source>%1
Directory not found.
Please verify the correct directory name was given.</source>
        <translation>%1
Directory not found.
Please verify the correct directory name was given.</translation>
    </message>
</context>
<context>
    <name>SecondInstance</name>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>このフォルダーの QLX.INI は、ほかの Quillox が使用中です。
このまま起動しますか？</source>
        <translation>QLX.INI in this folder is in use by another Quillox.
Start anyway?</translation>
    </message>
    <message>
        <source>ほかの Quillox がこのフォルダーで動いているかどうか確かめられません。</source>
        <translation>Cannot tell whether another Quillox runs in this folder.</translation>
    </message>
</context>
<context>
    <name>SettingsFile</name>
    <message>
        <source>設定を読み込めません</source>
        <translation>Cannot Read Settings</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めませんでした。素材の一覧は空で始めます。
このファイルは終了するときも書き換えません。</source>
        <translation>The settings file could not be read. The material list starts empty.
The file is not rewritten at exit either.</translation>
    </message>
    <message>
        <source>ファイル名</source>
        <translation>File Name</translation>
    </message>
    <message>
        <source>設定ファイルの次の名前は NUL 文字を含むため使えません。一覧から外しました。</source>
        <translation>These names in the settings file contain a NUL character and cannot be used. They were taken off the list.</translation>
    </message>
    <message>
        <source>設定を保存しません</source>
        <translation>Settings Not Saved</translation>
    </message>
    <message>
        <source>起動したときに設定ファイルを読み込めなかったため、このファイルは書き換えずにそのまま残しました。</source>
        <translation>The settings file could not be read at start-up, so it was left as it was.</translation>
    </message>
    <message>
        <source>設定ファイルがシンボリックリンクのため、リンク先のファイルを書き換えないよう、設定を保存しませんでした。</source>
        <translation>The settings file is a symbolic link. The settings were not saved, so that the file it points to is not overwritten.</translation>
    </message>
    <message>
        <source>設定を保存できません</source>
        <translation>Cannot Save Settings</translation>
    </message>
    <message>
        <source>設定ファイルを保存できませんでした。</source>
        <translation>The settings file could not be saved.</translation>
    </message>
    <message>
        <source>スタンプの重ね方を次回のために保存できませんでした。</source>
        <translation>How stamps are put down could not be kept for the next start.</translation>
    </message>
    <message>
        <source>ユーザー設定を読み込めませんでした。既定の設定で始めます。</source>
        <translation>Your own settings could not be read. Quillox starts with the defaults.</translation>
    </message>
</context>
<context>
    <name>SheetCommands</name>
    <message>
        <source>メモリ不足</source>
        <translation>Out of Memory</translation>
    </message>
    <message>
        <source>メモリが足りないため、%1を実行できませんでした。編集シートはそのままです。</source>
        <translation>Not enough memory for %1. The edit sheet is unchanged.</translation>
    </message>
    <message>
        <source>元に戻せません</source>
        <translation>Cannot Undo</translation>
    </message>
    <message>
        <source>メモリが足りないため、この新規は元に戻せません。</source>
        <translation>Not enough memory to keep this clear for undo: it cannot be undone.</translation>
    </message>
    <message>
        <source>保存できません</source>
        <translation>Cannot Save</translation>
    </message>
    <message>
        <source>編集ファイルを保存できませんでした。</source>
        <translation>The edit sheet could not be saved.</translation>
    </message>
    <message>
        <source>保存中</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>作成中</source>
        <translation>Making the sheet</translation>
    </message>
    <message>
        <source>塗りつぶし</source>
        <translation>the fill</translation>
    </message>
    <message>
        <source>読込中</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>メモリが足りないため、この読込は元に戻せません。</source>
        <translation>Not enough memory to keep this load for undo: it cannot be undone.</translation>
    </message>
    <message>
        <source>メモリが足りません</source>
        <translation>Out of Memory</translation>
    </message>
    <message>
        <source>この大きさのシートを作るメモリがありません。</source>
        <translation>There is not enough memory for a sheet of this size.</translation>
    </message>
    <message>
        <source>%1 x %2 ピクセル</source>
        <translation>%1 x %2 pixels</translation>
    </message>
    <message>
        <source>メモリが足りないため、この変更は元に戻せません。</source>
        <translation>Not enough memory to keep this change for undo: it cannot be undone.</translation>
    </message>
</context>
<context>
    <name>SheetSizeDialog</name>
    <message>
        <source>幅は 1 から %1 チップまでです。</source>
        <translation>The width is 1 to %1 chips.</translation>
    </message>
    <message>
        <source>高さは 1 から %1 チップまでです。</source>
        <translation>The height is 1 to %1 chips.</translation>
    </message>
    <message>
        <source>幅と高さの積は %1 チップ（%2 x %2 チップ分）までです。</source>
        <translation>Width times height is at most %1 chips (%2 x %2 chips).</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>中央</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source> チップ</source>
        <translation> chips</translation>
    </message>
    <message>
        <source>現在のサイズ: %1 x %2 ピクセル</source>
        <translation>Current size: %1 x %2 pixels</translation>
    </message>
    <message>
        <source>幅(&amp;W):</source>
        <translation>&amp;Width:</translation>
    </message>
    <message>
        <source>高さ(&amp;H):</source>
        <translation>&amp;Height:</translation>
    </message>
    <message>
        <source>元の絵の位置</source>
        <translation>Where the picture stays</translation>
    </message>
    <message>
        <source>= %1 ピクセル</source>
        <translation>= %1 pixels</translation>
    </message>
    <message>
        <source>チップの大きさは %1 から %2 ピクセルまでです。</source>
        <translation>A chip is %1 to %2 pixels.</translation>
    </message>
    <message>
        <source> ピクセル</source>
        <translation> pixels</translation>
    </message>
    <message>
        <source>四方</source>
        <translation>square</translation>
    </message>
    <message>
        <source>チップ(&amp;C):</source>
        <translation>&amp;Chip:</translation>
    </message>
</context>
<context>
    <name>SizeDialogs</name>
    <message>
        <source>新規作成</source>
        <translation>New Sheet</translation>
    </message>
    <message>
        <source>キャンバスのサイズ</source>
        <translation>Canvas Size</translation>
    </message>
    <message>
        <source>新規作成(&amp;N)...	Ctrl+N</source>
        <translation>&amp;New Sheet...	Ctrl+N</translation>
    </message>
    <message>
        <source>キャンバスのサイズ(&amp;R)...	Ctrl+R</source>
        <translation>Canvas &amp;Size...	Ctrl+R</translation>
    </message>
</context>
<context>
    <name>StartUp</name>
    <message>
        <source>読込中</source>
        <translation>Loading</translation>
    </message>
</context>
</TS>
