<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="th">
<context>
    <name>ChangeRecord</name>
    <message>
        <source>ไม่มีบันทึกของระบบรับไว้ (journal ที่ %1: %2; syslog ที่ %3: %4)</source>
        <translation>no system log took it (the journal at %1: %2; syslog at %3: %4)</translation>
    </message>
    <message>
        <source>บันทึกของระบบรับไว้ %1 จาก %2 รายการ ที่เหลือหายไป (%3)</source>
        <translation>the system log took %1 of %2 records; the rest are lost (%3)</translation>
    </message>
    <message>
        <source>บันทึกของระบบไม่รับต่อภายใน %1 มิลลิวินาที</source>
        <translation>it took no more within %1 ms</translation>
    </message>
    <message>
        <source>โปรแกรมรุ่นนี้ยังไม่เขียนบันทึกของระบบบน Windows</source>
        <translation>this version writes no system log on Windows</translation>
    </message>
</context>
<context>
    <name>ConfigDatabase</name>
    <message>
        <source>เปิดไฟล์ &quot;%1&quot; ไม่ได้: %2</source>
        <translation>Cannot open file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>สร้างไฟล์ &quot;%1&quot; ไม่ได้: %2</source>
        <translation>Cannot create file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>อ่านไฟล์ &quot;%1&quot; ไม่ได้: %2</source>
        <translation>Cannot read file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>เขียนไฟล์ &quot;%1&quot; ไม่ได้: %2</source>
        <translation>Cannot write file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>กำหนดสิทธิ์ของ &quot;%1&quot; ไม่ได้</source>
        <translation>Cannot set the permissions of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ฐานข้อมูลการตั้งค่า &quot;%1&quot; ถูกเปิดใช้อยู่โดยโปรแกรมอื่น (เช่น เว็บเซอร์วิส หรือโปรแกรมนี้อีกหน้าต่างหนึ่ง)
ฐานข้อมูลที่เปิดโดยตรงจากไฟล์ เปิดได้ทีละโปรแกรมเท่านั้น: ปิดโปรแกรมนั้นก่อน หรือให้ทุกโปรแกรมใช้ฐานข้อมูลร่วมกันผ่าน Firebird server (คำสั่ง configvelmic-setup-server ดูหัวข้อ &quot;Sharing the configuration database&quot; ใน README)

%2</source>
        <translation>The configuration database &quot;%1&quot; is in use by another program (such as the web service, or another window of this program)
A database opened directly from its file can be open in only one program at a time: close that program first, or let every program share the database through a Firebird server (the configvelmic-setup-server command; see &quot;Sharing the configuration database&quot; in the README)

%2</translation>
    </message>
    <message>
        <source>กำลังเชื่อมต่อฐานข้อมูลการตั้งค่าที่เซิร์ฟเวอร์ %1 ...</source>
        <translation>Connecting to the configuration database on the server %1 ...</translation>
    </message>
    <message>
        <source>ยกเลิกการเชื่อมต่อฐานข้อมูลการตั้งค่าที่เซิร์ฟเวอร์ &quot;%1&quot; แล้ว จึงแก้ไขการตั้งค่าไม่ได้จนกว่าจะเปิดโปรแกรมใหม่</source>
        <translation>The connection to the configuration database on the server &quot;%1&quot; was cancelled, so the settings cannot be changed until the program is opened again</translation>
    </message>
    <message>
        <source>เซิร์ฟเวอร์ฐานข้อมูล &quot;%1&quot; ไม่ตอบภายใน %2 วินาที: ตรวจสอบว่า Firebird server ทำงานอยู่ เปิดรับการเชื่อมต่อจากเครื่องนี้ และค่า Server ในส่วน [VLMCWEB] ของไฟล์การเชื่อมต่อถูกต้อง</source>
        <translation>The database server &quot;%1&quot; did not answer within %2 seconds: check that the Firebird server is running, accepts connections from this machine, and that the Server value in the [VLMCWEB] section of the connection file is right</translation>
    </message>
    <message>
        <source>ไม่มีฐานข้อมูลการตั้งค่า %1 (หน้าต่างตั้งค่าจะสร้างฐานข้อมูลนี้เมื่อเปิดโปรแกรมครั้งแรก)</source>
        <translation>the configuration database %1 does not exist (the settings window makes it at its first start)</translation>
    </message>
    <message>
        <source>ส่วน [VLMCWEB] ของ %1 ระบุ Server=%2 แต่ไม่มี User_Name หรือ Password: การใช้ฐานข้อมูลผ่าน Firebird server ต้องใช้ชื่อผู้ใช้และรหัสผ่านของเซิร์ฟเวอร์</source>
        <translation>The [VLMCWEB] section of %1 names Server=%2 but has no User_Name or Password: a database used through a Firebird server needs the server&apos;s user name and password</translation>
    </message>
    <message>
        <source>ฐานข้อมูลการตั้งค่า &quot;%1&quot; กำลังถูกสร้างโดยโปรแกรมนี้อีกหน้าต่างหนึ่งที่กำลังเริ่มทำงาน</source>
        <translation>The configuration database &quot;%1&quot; is being created by another start of the program</translation>
    </message>
    <message>
        <source>ลบไฟล์ &quot;%1&quot; ไม่ได้</source>
        <translation>Cannot remove file &quot;%1&quot;</translation>
    </message>
    <message>
        <source>พื้นที่ว่างที่ %1 เหลือ %2 KB ไม่พอสร้างฐานข้อมูลการตั้งค่า (ต้องการอย่างน้อย %3 KB): เพิ่มพื้นที่ว่างแล้วเปิดโปรแกรมใหม่</source>
        <translation>Only %2 KB are free at %1, not enough to create the configuration database (at least %3 KB are needed): free some space, then open the program again</translation>
    </message>
    <message>
        <source>แก้ไขรายการเหล่านี้ในแท็บอักษรนำหน้าชื่อเอกสารให้ไม่ซ้ำกัน แล้วเปิดโปรแกรมใหม่</source>
        <translation>Mend these in the document prefix tab so that none is shared, then open the program again</translation>
    </message>
    <message>
        <source>สร้างดัชนี %1 ไม่ได้: %2 (ฐานข้อมูลที่ใช้ผ่าน Firebird server: สั่ง configvelmic-setup-server อีกครั้งเพื่อสร้างดัชนีนี้)</source>
        <translation>Cannot create index %1: %2 (a database shared through a Firebird server: run configvelmic-setup-server again to create it)</translation>
    </message>
</context>
<context>
    <name>ConnectionDefinitions</name>
    <message>
        <source>อ่าน &apos;%1&apos; ไม่ได้: %2</source>
        <translation>Cannot read &apos;%1&apos;: %2</translation>
    </message>
    <message>
        <source>%1 เป็นฐานข้อมูลของโปรแกรมเอง แก้ไข เปลี่ยนชื่อ หรือลบไม่ได้</source>
        <translation>%1 is the program&apos;s own database: it cannot be edited, renamed or removed</translation>
    </message>
    <message>
        <source>กรุณาระบุชื่อ</source>
        <translation>Please enter a name</translation>
    </message>
    <message>
        <source>ชื่อต้องไม่มีเครื่องหมาย ] หรือการขึ้นบรรทัดใหม่</source>
        <translation>The name must not contain ] or a line break</translation>
    </message>
    <message>
        <source>ชื่อต้องไม่มีอักขระควบคุม (เช่น Tab)</source>
        <translation>The name must not contain control characters (such as Tab)</translation>
    </message>
    <message>
        <source>ชื่อยาวได้ไม่เกิน %1 ตัวอักษร</source>
        <translation>The name may be at most %1 characters long</translation>
    </message>
    <message>
        <source>ชื่อ %1 ใช้สำหรับฐานข้อมูลของโปรแกรมเท่านั้น</source>
        <translation>The name %1 is reserved for the program&apos;s own database</translation>
    </message>
    <message>
        <source>มีฐานข้อมูลชื่อ &quot;%1&quot; อยู่แล้ว (ชื่อที่ต่างกันแค่ตัวพิมพ์เล็กหรือใหญ่ถือว่าซ้ำกัน)</source>
        <translation>A database named &quot;%1&quot; already exists (names that differ only in upper or lower case count as the same)</translation>
    </message>
    <message>
        <source>กรุณาเลือกชนิดฐานข้อมูล</source>
        <translation>Please choose the database type</translation>
    </message>
    <message>
        <source>กรุณาระบุ Server: ไม่มีค่านี้ก็เชื่อมต่อ SQL Server ไม่ได้</source>
        <translation>Please enter the Server: SQL Server cannot be reached without it</translation>
    </message>
    <message>
        <source>กรุณาระบุ Database: ไม่มีค่านี้ก็เชื่อมต่อไม่ได้</source>
        <translation>Please enter the Database: there is no connection without it</translation>
    </message>
    <message>
        <source>ค่า %1 ต้องไม่มีการขึ้นบรรทัดใหม่</source>
        <translation>The value of %1 must not contain a line break</translation>
    </message>
    <message>
        <source>[%1] ถูกลบแล้ว</source>
        <translation>[%1] was removed</translation>
    </message>
    <message>
        <source>Password ถูกเปลี่ยน</source>
        <translation>Password was changed</translation>
    </message>
    <message>
        <source>ค่า %1 ต้องไม่มีอักขระ NUL</source>
        <translation>The value of %1 must not hold a NUL character</translation>
    </message>
</context>
<context>
    <name>ConnectionTest</name>
    <message>
        <source>เชื่อมต่อไม่สำเร็จ

%1</source>
        <translation>The connection failed

%1</translation>
    </message>
    <message>
        <source>เชื่อมต่อสำเร็จ แต่อ่านชื่อบริษัทจาก COMPANYINFO ไม่ได้

%1</source>
        <translation>Connected, but the company names could not be read from COMPANYINFO

%1</translation>
    </message>
    <message>
        <source>เชื่อมต่อสำเร็จ

COMPANYINFO ไม่มีข้อมูลบริษัท</source>
        <translation>Connected

COMPANYINFO holds no company</translation>
    </message>
    <message>
        <source>เชื่อมต่อสำเร็จ

บริษัท:
%1</source>
        <translation>Connected

Companies:
%1</translation>
    </message>
    <message>
        <source>เริ่มการเชื่อมต่อเบื้องหลังไม่ได้: %1</source>
        <translation>Cannot start a connection in the background: %1</translation>
    </message>
</context>
<context>
    <name>DbConnection</name>
    <message>
        <source>ค่า %1 มีอักขระควบคุม</source>
        <translation>The value of %1 holds a control character</translation>
    </message>
    <message>
        <source>ค่า %1 มี &quot;.dsn&quot; ซึ่งชั้น ODBC ถือว่าเป็นชื่อไฟล์ DSN จึงส่งค่านี้ให้ไดรเวอร์ SQL Server ไม่ได้</source>
        <translation>The value of %1 holds &quot;.dsn&quot;, which the ODBC layer takes for a file DSN: it cannot be passed to the SQL Server driver</translation>
    </message>
    <message>
        <source>ค่า %1 มี &quot;};&quot; ซึ่งไดรเวอร์ ODBC ของ SQL Server ถือว่าเป็นจุดจบของค่า จึงส่งค่านี้ให้ไดรเวอร์ไม่ได้</source>
        <translation>The value of %1 holds &quot;};&quot;, which ends a value for the SQL Server ODBC driver: it cannot be passed to the driver</translation>
    </message>
    <message>
        <source>ค่า %1 มี &quot;}&quot; พร้อมกับ &quot;;&quot; หรือขึ้นต้นด้วย &quot;{&quot; ซึ่งไดรเวอร์ ODBC ของ SQL Server อ่านค่าเช่นนี้กลับมาให้ถูกต้องไม่ได้ จึงส่งค่านี้ให้ไดรเวอร์ไม่ได้</source>
        <translation>The value of %1 holds &quot;}&quot; and also &quot;;&quot; or a leading &quot;{&quot;, which the SQL Server ODBC driver cannot read back together: it cannot be passed to the driver</translation>
    </message>
    <message>
        <source>เกิดข้อผิดพลาดของฐานข้อมูลโดยไม่ทราบสาเหตุ</source>
        <translation>Unknown database error</translation>
    </message>
    <message>
        <source>ไม่ได้ระบุไดรเวอร์ฐานข้อมูล: ข้อมูลการเชื่อมต่อนี้ไม่มีค่า DriverID</source>
        <translation>No database driver given: the connection definition has no DriverID</translation>
    </message>
    <message>
        <source>ไม่รู้จักไดรเวอร์ฐานข้อมูล DriverID &quot;%1&quot;</source>
        <translation>Unknown database driver ID &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ยังไม่ได้ติดตั้งไดรเวอร์ฐานข้อมูลสำหรับ &quot;%1&quot;</source>
        <translation>The database driver for &quot;%1&quot; is not installed</translation>
    </message>
    <message>
        <source>ไม่ได้ระบุชื่อฐานข้อมูล</source>
        <translation>No database name given</translation>
    </message>
    <message>
        <source>การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูล %1 ขาดไปขณะยืนยันการบันทึก จึงไม่ทราบว่าบันทึกแล้วหรือไม่ ค่าที่บันทึกอยู่จริงจะแสดงเมื่อโหลดใหม่หลังเชื่อมต่อได้อีกครั้ง

%2</source>
        <translation>The connection to database server %1 was lost while the save was being committed, so whether it was saved is unknown; the values stored are shown when they are loaded again once the server can be reached

%2</translation>
    </message>
    <message>
        <source>ติดต่อเซิร์ฟเวอร์ฐานข้อมูล %1 ไม่ได้: %2</source>
        <translation>Cannot reach database server %1: %2</translation>
    </message>
    <message>
        <source>หยุดรอเซิร์ฟเวอร์ฐานข้อมูล %1 แล้วตามที่สั่งยกเลิก</source>
        <translation>Stopped waiting for database server %1, as asked</translation>
    </message>
    <message>
        <source>เซิร์ฟเวอร์ฐานข้อมูล %1 ไม่ตอบภายใน %2 วินาที จึงหยุดรอ (ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้)</source>
        <translation>Database server %1 did not answer within %2 seconds, so the tool stopped waiting (check that the server runs and that this machine can reach it)</translation>
    </message>
    <message>
        <source>%1: งานที่ค้างอยู่ไม่ได้ทำ และไม่มีสิ่งใดถูกบันทึก</source>
        <translation>%1: the operation did not take place, and nothing was saved</translation>
    </message>
    <message>
        <source>ยังรอคำตอบจากเซิร์ฟเวอร์ฐานข้อมูล %1 อยู่: ลองอีกครั้งเมื่อรอเสร็จแล้ว</source>
        <translation>Still waiting for an answer from database server %1: try again once the wait is over</translation>
    </message>
    <message>
        <source>กำลังรอเซิร์ฟเวอร์ฐานข้อมูล %1 ...</source>
        <translation>Waiting for database server %1...</translation>
    </message>
</context>
<context>
    <name>DocTypeDataset</name>
    <message>
        <source>&apos;%1&apos; ไม่ใช่จำนวนเต็มที่ถูกต้อง</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>VLMCTYPEDOC: ทำรายการนี้กับชุดข้อมูลที่ปิดอยู่ไม่ได้</source>
        <translation>VLMCTYPEDOC: Cannot perform this operation on a closed dataset</translation>
    </message>
    <message>
        <source>VLMCTYPEDOC: ทำรายการนี้กับชุดข้อมูลที่ไม่มีแถวไม่ได้</source>
        <translation>VLMCTYPEDOC: Cannot perform this operation on an empty dataset</translation>
    </message>
    <message>
        <source>แก้ไขฟิลด์ &apos;VTD_KEY&apos; ไม่ได้</source>
        <translation>Field &apos;VTD_KEY&apos; cannot be modified</translation>
    </message>
</context>
<context>
    <name>DocTypeDelete</name>
    <message>
        <source>ตั้งค่าโปรแกรม</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>พบข้อมูลอื่น ๆ ที่ยังอ้างอิงรายการนี้ ต้องการลบรายการนี้หรือไม่</source>
        <translation>Other data still refers to this item. Delete it anyway?</translation>
    </message>
    <message>
        <source>ต้องการลบรายการนี้</source>
        <translation>Delete the selected document type?</translation>
    </message>
    <message>
        <source>กำลังตรวจหาเอกสารที่ยังอ้างอิงรายการนี้...</source>
        <translation>Looking for documents that still refer to this item...</translation>
    </message>
    <message>
        <source>ยกเลิกการตรวจหาเอกสารแล้ว ไม่ได้ลบรายการนี้</source>
        <translation>The search for documents was cancelled; the item was not deleted</translation>
    </message>
    <message>
        <source>อ่านโฟลเดอร์เหล่านี้ไม่ได้ อาจมีเอกสารที่ยังอ้างอิงรายการนี้:
%1
ต้องการลบรายการนี้หรือไม่</source>
        <translation>These folders could not be read and may hold documents that still refer to this item:
%1
Delete it anyway?</translation>
    </message>
    <message>
        <source>และอีก %1 โฟลเดอร์</source>
        <translation>and %1 more folders</translation>
    </message>
</context>
<context>
    <name>DocTypeRules</name>
    <message>
        <source>ตั้งค่าโปรแกรม</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>ZorvexHRM Export to SAP</source>
        <translation>ZorvexHRM Export to SAP</translation>
    </message>
    <message>
        <source>เป็นค่าคงที่ไม่สามารถบันทึกซ้ำได้</source>
        <translation>This number is reserved for a standard type and cannot be used again</translation>
    </message>
    <message>
        <source>กรุณาระบุ หัวข้อเอกสาร TH</source>
        <translation>Please enter the Thai document title</translation>
    </message>
    <message>
        <source>กรุณาระบุ หัวข้อเอกสาร EN</source>
        <translation>Please enter the English document title</translation>
    </message>
    <message>
        <source>กรุณาระบุ อักษรนำหน้าเอกสาร</source>
        <translation>Please enter the document prefix</translation>
    </message>
    <message>
        <source>หัวข้อเอกสาร TH มีอักขระ NUL ซึ่งบันทึกไม่ได้</source>
        <translation>The Thai document title holds a NUL character, which cannot be saved</translation>
    </message>
    <message>
        <source>หัวข้อเอกสาร EN มีอักขระ NUL ซึ่งบันทึกไม่ได้</source>
        <translation>The English document title holds a NUL character, which cannot be saved</translation>
    </message>
    <message>
        <source>อักษรนำหน้าเอกสารใช้นำหน้าชื่อไฟล์ของเอกสาร จึงต้องไม่มี / \ .. * ? หรืออักขระควบคุม</source>
        <translation>The document prefix leads the documents&apos; file names, so it must not hold / \ .. * ? or control characters</translation>
    </message>
    <message>
        <source>บันทึกสำเร็จแล้ว</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>ไม่มีการเปลี่ยนแปลงที่ต้องบันทึก</source>
        <translation>Nothing to save</translation>
    </message>
    <message>
        <source>เป็นค่ามาตรฐานของโปรแกรม ไม่สามารถลบข้อมูลได้</source>
        <translation>This is one of the program&apos;s standard types and cannot be deleted</translation>
    </message>
    <message>
        <source>ต้องการลบรายการนี้</source>
        <translation>Delete the selected document type?</translation>
    </message>
    <message>
        <source>ต้องการบันทึกข้อมูลหรือไม่</source>
        <translation>Save the changes?</translation>
    </message>
    <message>
        <source>ลำดับ %1 มีข้อมูลแล้ว</source>
        <translation>Number %1 is already taken</translation>
    </message>
    <message>
        <source>อักษรนำหน้าเอกสาร &quot;%1&quot; มีข้อมูลแล้ว</source>
        <translation>Document prefix &quot;%1&quot; is already taken</translation>
    </message>
</context>
<context>
    <name>DocTypeTable</name>
    <message>
        <source>VLMCTYPEDOC: ไม่พบฟิลด์ &apos;%1&apos;</source>
        <translation>VLMCTYPEDOC: Field &apos;%1&apos; not found</translation>
    </message>
    <message>
        <source>ลำดับ %1 มีประเภทเอกสาร %2 แถว</source>
        <translation>sequence %1 is held by %2 document types</translation>
    </message>
    <message>
        <source>อักษรนำหน้า &quot;%1&quot; ใช้ในประเภทเอกสารลำดับ %2</source>
        <translation>prefix &quot;%1&quot; is used by the document types of sequences %2</translation>
    </message>
    <message>
        <source>ลำดับ</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>หัวข้อเอกสารภาษาไทย</source>
        <translation>Title (Thai)</translation>
    </message>
    <message>
        <source>หัวข้อเอกสารอังกฤษ</source>
        <translation>Title (English)</translation>
    </message>
    <message>
        <source>อักษรนำหน้าเอกสาร</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเพิ่งใช้ลำดับ %2 หรืออักษรนำหน้า &quot;%3&quot; ไปแล้ว จึงยังไม่ได้บันทึกสิ่งใด</source>
        <translation>%1: another administrator or program has just taken sequence %2 or prefix &quot;%3&quot;; nothing was saved</translation>
    </message>
    <message>
        <source>VLMCTYPEDOC: ฐานข้อมูลไม่ได้ส่งคีย์ของแถวใหม่กลับมา</source>
        <translation>VLMCTYPEDOC: no key returned for a new row</translation>
    </message>
</context>
<context>
    <name>FirebirdLock</name>
    <message>
        <source>พื้นที่ว่างที่ %1 เหลือ %2 KB ไม่พอสำหรับไฟล์ล็อกของฐานข้อมูล (ต้องการอย่างน้อย %3 KB) จึงยังไม่เปิดฐานข้อมูล: เพิ่มพื้นที่ว่างแล้วเปิดโปรแกรมใหม่</source>
        <translation>Only %2 KB are free at %1, not enough for the database&apos;s lock files (at least %3 KB are needed), so the database was not opened: free some space, then open the program again</translation>
    </message>
</context>
<context>
    <name>GeneralRules</name>
    <message>
        <source>กรุณากำหนด Port </source>
        <translation>Please set the Port</translation>
    </message>
    <message>
        <source>Port ต้องมากกว่า 0</source>
        <translation>Port must be greater than 0</translation>
    </message>
    <message>
        <source>กรุณาระบุจำนวนฐานข้อมูล</source>
        <translation>Please enter the number of databases</translation>
    </message>
    <message>
        <source>กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน</source>
        <translation>Please enter how many failed logins are allowed</translation>
    </message>
    <message>
        <source>จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์</source>
        <translation>The number of failed logins must be zero or more</translation>
    </message>
    <message>
        <source>ฐานข้อมูลที่</source>
        <translation>Database slot</translation>
    </message>
    <message>
        <source>ชื่อที่ใช้แสดง (ไทย)</source>
        <translation>Display name (Thai)</translation>
    </message>
    <message>
        <source>ชื่อที่ใช้แสดง (อังกฤษ)</source>
        <translation>Display name (English)</translation>
    </message>
    <message>
        <source>ตำแหน่งเก็บรูปภาพพนักงาน</source>
        <translation>Employee photo folder</translation>
    </message>
    <message>
        <source>กรุณาเลือกตำแหน่งเก็บเอกสาร </source>
        <translation>Please choose the document folder</translation>
    </message>
    <message>
        <source>ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง</source>
        <translation>The document folder name is not valid</translation>
    </message>
    <message>
        <source>กรุณาเลือก ฐานข้อมูลเงินเดือน </source>
        <translation>Please choose the payroll database</translation>
    </message>
    <message>
        <source>กรุณาระบ %1</source>
        <translation>Please specify: %1</translation>
    </message>
    <message>
        <source>กรุณาระบุชื่อย่อ</source>
        <translation>Please enter the short name</translation>
    </message>
    <message>
        <source>กรุณาระ่บุ%1</source>
        <translation>Please specify: %1</translation>
    </message>
    <message>
        <source>%1 มีอักขระ NUL ซึ่งบันทึกไม่ได้</source>
        <translation>%1 holds a NUL character, which cannot be saved</translation>
    </message>
    <message>
        <source>ตำแหน่งเก็บเอกสาร</source>
        <translation>Document folder</translation>
    </message>
    <message>
        <source>ชื่อย่อ</source>
        <translation>Short name</translation>
    </message>
    <message>
        <source>ลิงค์เข้าเว็บลา</source>
        <translation>Leave web link</translation>
    </message>
    <message>
        <source>ฐานข้อมูลเงินเดือน</source>
        <translation>Payroll databases</translation>
    </message>
    <message>
        <source>Port ต้องไม่เกิน 65535</source>
        <translation>Port must not be greater than 65535</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>เขียนลงไฟล์ %1 ไม่ได้: %2</source>
        <translation>Cannot write to %1: %2</translation>
    </message>
    <message>
        <source>ชื่อส่วน &apos;%1&apos; มีการขึ้นบรรทัดใหม่</source>
        <translation>the section name &apos;%1&apos; holds a line break</translation>
    </message>
    <message>
        <source>ชื่อส่วน &apos;%1&apos; มีเครื่องหมาย &quot;]&quot;</source>
        <translation>the section name &apos;%1&apos; holds &quot;]&quot;</translation>
    </message>
    <message>
        <source>ชื่อส่วนว่างเปล่า</source>
        <translation>the section name is empty</translation>
    </message>
    <message>
        <source>ชื่อคีย์ &apos;%1&apos; มีการขึ้นบรรทัดใหม่</source>
        <translation>the key name &apos;%1&apos; holds a line break</translation>
    </message>
    <message>
        <source>ชื่อคีย์ &apos;%1&apos; มีเครื่องหมาย &quot;=&quot;</source>
        <translation>the key name &apos;%1&apos; holds &quot;=&quot;</translation>
    </message>
    <message>
        <source>ชื่อคีย์ว่างเปล่า</source>
        <translation>the key name is empty</translation>
    </message>
    <message>
        <source>ชื่อคีย์ &apos;%1&apos; ขึ้นต้นด้วย &quot;%2&quot;</source>
        <translation>the key name &apos;%1&apos; begins with &quot;%2&quot;</translation>
    </message>
    <message>
        <source>ค่าของคีย์ &apos;%1&apos; มีการขึ้นบรรทัดใหม่</source>
        <translation>the value of key &apos;%1&apos; holds a line break</translation>
    </message>
    <message>
        <source>ไม่มีส่วน &apos;%1&apos;</source>
        <translation>there is no section &apos;%1&apos;</translation>
    </message>
    <message>
        <source>ค่า %1 ในส่วน &apos;%2&apos; เปลี่ยนไปจากค่าที่อ่านไว้แล้ว</source>
        <translation>the value of %1 in section &apos;%2&apos; is no longer the one read</translation>
    </message>
    <message>
        <source>มีส่วน &apos;%1&apos; อยู่แล้ว</source>
        <translation>a section &apos;%1&apos; exists already</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: %2 เพราะโปรแกรมอื่นเปลี่ยนไฟล์ในระหว่างนั้น จึงไม่ได้เขียนสิ่งใดลงไฟล์</source>
        <translation>Cannot write %1: %2; another program changed the file meanwhile, so nothing was written</translation>
    </message>
    <message>
        <source>%1 ไม่มีฉบับก่อนหน้าให้นำกลับมาใช้ (ไม่มีไฟล์ %2)</source>
        <translation>%1 has no previous version to put back (%2 is missing)</translation>
    </message>
    <message>
        <source>ชื่อส่วน &apos;%1&apos; มีอักขระ NUL</source>
        <translation>the section name &apos;%1&apos; holds a NUL character</translation>
    </message>
    <message>
        <source>คีย์ &apos;%1&apos; หรือค่าของคีย์มีอักขระ NUL</source>
        <translation>the key &apos;%1&apos; or its value holds a NUL character</translation>
    </message>
    <message>
        <source>ไม่นำ %1 กลับมาใช้: %2 ไฟล์ %3 ยังคงเดิม</source>
        <translation>%1 is not put back: %2; %3 was left as it was</translation>
    </message>
    <message>
        <source>ไม่นำ %1 กลับมาใช้: ไม่มีส่วน [%2] จึงไม่ใช่ฉบับที่ใช้ได้ของไฟล์นี้ ไฟล์ %3 ยังคงเดิม</source>
        <translation>%1 is not put back: it has no section [%2], so it is no usable version of the file; %3 was left as it was</translation>
    </message>
    <message>
        <source>ไม่นำ %1 กลับมาใช้: ไม่มีคีย์ %2 ในส่วน [%3] จึงไม่ใช่ฉบับที่ใช้ได้ของไฟล์นี้ ไฟล์ %4 ยังคงเดิม</source>
        <translation>%1 is not put back: it has no key %2 in section [%3], so it is no usable version of the file; %4 was left as it was</translation>
    </message>
</context>
<context>
    <name>Membership</name>
    <message>
        <source>&lt;ชื่อผู้ใช้&gt;</source>
        <translation>&lt;user name&gt;</translation>
    </message>
    <message>
        <source>ผู้ใช้ %1 ไม่ได้เป็นสมาชิกกลุ่ม %2 ซึ่งเป็นกลุ่มของผู้ดูแลโปรแกรมนี้ จึงเขียนโฟลเดอร์ %3 ไม่ได้

ให้ผู้ดูแลระบบเพิ่มผู้ใช้นี้เข้ากลุ่มด้วยคำสั่ง
    sudo usermod -aG %2 %1
แล้วออกจากระบบและเข้าสู่ระบบใหม่ (กลุ่มใหม่มีผลเมื่อเข้าสู่ระบบครั้งถัดไป)</source>
        <translation>The user %1 is not a member of the group %2, the group of this program&apos;s administrators, and so cannot write the folder %3

Ask the system administrator to add this user to the group with the command
    sudo usermod -aG %2 %1
then log out and log in again (a new group takes effect at the next login)</translation>
    </message>
</context>
<context>
    <name>MessageBoxDialogs</name>
    <message>
        <source>ตกลง</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ยกเลิก</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ใช่</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>ไม่ใช่</source>
        <translation>No</translation>
    </message>
    <message>
        <source>ค้นหาใน:</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>โฟลเดอร์:</source>
        <translation>Folder:</translation>
    </message>
    <message>
        <source>ชนิด:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>เลือก</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>กำลังยกเลิก...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>%1
ตรวจแล้ว %2 โฟลเดอร์</source>
        <translation>%1
%2 folders checked</translation>
    </message>
    <message>
        <source>บันทึก</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ไม่บันทึก</source>
        <translation>Don&apos;t Save</translation>
    </message>
</context>
<context>
    <name>NumberConversion</name>
    <message>
        <source>&apos;%1&apos; ไม่ใช่จำนวนเต็มที่ถูกต้อง</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
</context>
<context>
    <name>PayrollDefinitions</name>
    <message>
        <source>ฐานข้อมูลที่ %1 ใช้ %2 อยู่
%3

</source>
        <translation>%2 is used by database slot %1
%3

</translation>
    </message>
    <message>
        <source>ตรวจสอบไม่ได้ว่าฐานข้อมูลที่ใดใช้ %1 อยู่
%2

</source>
        <translation>Cannot check which database slots use %1
%2

</translation>
    </message>
    <message>
        <source>เลือกไฟล์ฐานข้อมูล</source>
        <translation>Choose the database file</translation>
    </message>
    <message>
        <source>ฐานข้อมูล Firebird (*.fdb *.gdb);;ทุกไฟล์ (*)</source>
        <translation>Firebird databases (*.fdb *.gdb);;All files (*)</translation>
    </message>
    <message>
        <source>โปรแกรมอื่นแก้ไข %1 ระหว่างนี้ จึงยังไม่ได้บันทึกหรือลบ:
%2

แสดงค่าล่าสุดแล้ว ตรวจดูแล้วทำอีกครั้ง</source>
        <translation>Another program changed %1 meanwhile, so nothing was saved or removed:
%2

The latest values are shown: check them and do it again</translation>
    </message>
</context>
<context>
    <name>RunWindow</name>
    <message>
        <source>กำลังนำเข้าการตั้งค่าที่ค้างอยู่ให้เสร็จ...</source>
        <translation>Finishing an import of settings that was stopped...</translation>
    </message>
    <message>
        <source>การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ โปรแกรมนำเข้าต่อจนเสร็จแล้ว (เปลี่ยน %1 รายการ)

%2</source>
        <translation>The last import of settings stopped before it was complete; the program has now finished it (%1 changes)

%2</translation>
    </message>
    <message>
        <source>การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ และนำเข้าต่อไม่ได้ เพราะเอกสารไม่ผ่านกฎอีกต่อไป การตั้งค่าบางส่วนอาจเป็นของเอกสารนั้น โปรดตรวจสอบ (เก็บเอกสารไว้ที่ %1)

%2</source>
        <translation>The last import of settings stopped before it was complete and cannot be finished, because its document no longer passes the rules. Some settings may be the document&apos;s: please check them (the document is kept as %1)

%2</translation>
    </message>
    <message>
        <source>การนำเข้าการตั้งค่าครั้งก่อนหยุดไปก่อนเสร็จ และยังนำเข้าต่อไม่ได้ในตอนนี้ การตั้งค่าบางส่วนอาจเป็นของเอกสารนั้น โปรแกรมจะลองอีกครั้งเมื่อเปิดครั้งต่อไป (เอกสารอยู่ที่ %1)

%2</source>
        <translation>The last import of settings stopped before it was complete and cannot be finished now. Some settings may be the document&apos;s; the program tries again at its next start (the document is %1)

%2</translation>
    </message>
    <message>
        <source>และอีก %1 รายการ</source>
        <translation>and %1 more</translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>ไฟล์ใหญ่กว่า %1 MiB ซึ่งไม่มีไฟล์การตั้งค่าใดใหญ่ขนาดนี้</source>
        <translation>it is larger than %1 MiB, which no settings file is</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา แต่เป็นโฟลเดอร์</source>
        <translation>it is not a regular file but a folder</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา แต่เป็น FIFO</source>
        <translation>it is not a regular file but a FIFO</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา แต่เป็นอุปกรณ์</source>
        <translation>it is not a regular file but a device</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา แต่เป็นซ็อกเก็ต</source>
        <translation>it is not a regular file but a socket</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา แต่เป็นอย่างอื่น</source>
        <translation>it is not a regular file but something else</translation>
    </message>
    <message>
        <source>มีไฟล์อยู่แต่อ่านไม่ได้: %1</source>
        <translation>the file exists but could not be read: %1</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: %2 เป็นลิงก์สัญลักษณ์ (symbolic link) ในโฟลเดอร์ที่ผู้อื่นเขียนได้ และโปรแกรมไม่ตามลิงก์เช่นนี้ ไฟล์ยังคงเดิม</source>
        <translation>Cannot write %1: %2 is a symbolic link in a folder that others may write, and such a link is not followed; the file was left as it was</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ตามลิงก์ของไฟล์นี้ไม่ได้: %2</source>
        <translation>Cannot write %1: its link cannot be followed: %2</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ไฟล์ถูกล็อกโดยโปรแกรมอื่น (รอแล้ว %2 วินาที) ลองใหม่อีกครั้งภายหลัง</source>
        <translation>Cannot write %1: the file is locked by another program (waited %2 s); try again later</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ล็อก %2 ไม่ได้: %3</source>
        <translation>Cannot write %1: cannot lock %2: %3</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ไฟล์ล็อก %2 ของไฟล์นี้ไม่ใช่ไฟล์ธรรมดา</source>
        <translation>Cannot write %1: its lock file %2 is not a regular file</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: เปิดไฟล์ล็อก %2 ของไฟล์นี้ไม่ได้: %3</source>
        <translation>Cannot write %1: cannot open its lock file %2: %3</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: เปิดไฟล์ล็อก %2 ของไฟล์นี้ไม่ได้</source>
        <translation>Cannot write %1: cannot open its lock file %2</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: สร้างไฟล์ชั่วคราวในโฟลเดอร์ของไฟล์นี้ไม่ได้: %2 ไฟล์ยังคงเดิม</source>
        <translation>Cannot write %1: cannot create a temporary file in its folder: %2; the file was left as it was</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: %2 ไฟล์ยังคงเดิม</source>
        <translation>Cannot write %1: %2; the file was left as it was</translation>
    </message>
    <message>
        <source>คงกลุ่มของไฟล์ (รหัสกลุ่ม %1) ไว้ไม่ได้: %2 ซึ่งจะทำให้โปรแกรมที่อ่านไฟล์นี้ผ่านกลุ่มนั้นอ่านไม่ได้อีกต่อไป</source>
        <translation>cannot keep its group (group id %1): %2; the programs that read it through that group could no longer read it</translation>
    </message>
    <message>
        <source>กำหนดสิทธิ์ของไฟล์ไม่ได้: %1</source>
        <translation>cannot set its permissions: %1</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ไม่มีโฟลเดอร์ของไฟล์นี้</source>
        <translation>Cannot write %1: its folder does not exist</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: คุณมีสิทธิ์อ่านไฟล์นี้แต่ไม่มีสิทธิ์แก้ไข (%2) ไฟล์ยังคงเดิม</source>
        <translation>Cannot write %1: you may read it but not change it (%2); the file was left as it was</translation>
    </message>
    <message>
        <source>%1 (ฉบับก่อนหน้าของไฟล์ ซึ่งเก็บไว้เป็น %2)</source>
        <translation>%1 (its previous version, kept as %2)</translation>
    </message>
    <message>
        <source>เปิดไฟล์ &quot;%1&quot; ไม่ได้: %2</source>
        <translation>Cannot open file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>บันทึกไฟล์ &quot;%1&quot; ลงดิสก์ไม่ได้: %2</source>
        <translation>Cannot write file &quot;%1&quot; to the disk. %2</translation>
    </message>
    <message>
        <source>เปลี่ยนชื่อ &quot;%1&quot; เป็น &quot;%2&quot; ไม่ได้: %3</source>
        <translation>Cannot rename &quot;%1&quot; to &quot;%2&quot;. %3</translation>
    </message>
    <message>
        <source>ไม่ใช่ไฟล์ธรรมดา</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ไฟล์ถูกล็อกโดยโปรแกรมอื่น ลองใหม่อีกครั้งภายหลัง</source>
        <translation>Cannot write %1: the file is locked by another program; try again later</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: สร้างไฟล์ล็อกของไฟล์นี้ไม่ได้</source>
        <translation>Cannot write %1: cannot create its lock file</translation>
    </message>
    <message>
        <source>บันทึกไฟล์ &quot;%1&quot; ลงดิสก์ไม่ได้</source>
        <translation>Cannot write file &quot;%1&quot; to the disk</translation>
    </message>
    <message>
        <source>เป็นลิงก์สัญลักษณ์ (symbolic link) ซึ่งโปรแกรมไม่ตามในที่นี้</source>
        <translation>it is a symbolic link, which is not followed here</translation>
    </message>
    <message>
        <source>เป็นของผู้ใช้ %1 ไม่ใช่ของเจ้าของไฟล์ (%2) หรือ root</source>
        <translation>it belongs to user %1, not to the file&apos;s owner (%2) or root</translation>
    </message>
    <message>
        <source>ผู้ใช้ทุกคนเขียนไฟล์นี้ได้</source>
        <translation>every user may write it</translation>
    </message>
    <message>
        <source>เขียน %1 ไม่ได้: ไม่ใช่ไฟล์ธรรมดา ไฟล์ยังคงเดิม</source>
        <translation>Cannot write %1: it is not a regular file; it was left as it was</translation>
    </message>
    <message>
        <source>ไฟล์ใหญ่กว่า %1 MiB</source>
        <translation>it is larger than %1 MiB</translation>
    </message>
</context>
<context>
    <name>SaveConflict</name>
    <message>
        <source>ฐานข้อมูลลำดับที่ %1</source>
        <translation>Slot %1</translation>
    </message>
    <message>
        <source>ประเภทเอกสารที่ไม่มีลำดับ</source>
        <translation>A document type without a sequence</translation>
    </message>
    <message>
        <source>ประเภทเอกสารลำดับ %1</source>
        <translation>Document type %1</translation>
    </message>
    <message>
        <source>(ว่าง)</source>
        <translation>(empty)</translation>
    </message>
    <message>
        <source>%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเปลี่ยน %2 ไปแล้วในระหว่างนี้ ค่าตอนนี้คือ %3 จึงยังไม่ได้บันทึกสิ่งใด</source>
        <translation>%1: another administrator or program changed %2 meanwhile; it is now %3. Nothing was saved</translation>
    </message>
    <message>
        <source>%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นลบรายการนี้ไปแล้วในระหว่างนี้ จึงยังไม่ได้บันทึกสิ่งใด</source>
        <translation>%1: another administrator or program deleted it meanwhile; nothing was saved</translation>
    </message>
    <message>
        <source>%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเพิ่มรายการนี้ไปแล้วในระหว่างนี้ จึงยังไม่ได้บันทึกสิ่งใด</source>
        <translation>%1: another administrator or program added it meanwhile; nothing was saved</translation>
    </message>
    <message>
        <source>โหลดค่าที่บันทึกอยู่ตอนนี้มาแสดงแทนหรือไม่ ค่าที่ยังไม่ได้บันทึกในแท็บนี้จะหายไป
(เลือก ไม่ใช่ เพื่อเก็บค่าที่แก้ไว้ แล้วแก้ต่อหรือบันทึกอีกครั้ง)</source>
        <translation>Show the values stored now instead? The unsaved values of this tab will be lost.
(Choose No to keep your values, then edit them further or save again.)</translation>
    </message>
    <message>
        <source>%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นกำลังแก้ไขหรือเพิ่งแก้ไขรายการนี้ จึงยังไม่ได้บันทึกสิ่งใด</source>
        <translation>%1: another administrator or program is changing it or has just changed it; nothing was saved</translation>
    </message>
    <message>
        <source>(ฐานข้อมูลแจ้งว่า: %1)</source>
        <translation>(the database says: %1)</translation>
    </message>
</context>
<context>
    <name>velmic::ConnectionTestPanel</name>
    <message>
        <source>กำลังเชื่อมต่อ...</source>
        <translation>Connecting...</translation>
    </message>
    <message>
        <source>หยุดรอ</source>
        <translation>Stop waiting</translation>
    </message>
    <message>
        <source>หยุดรอการเชื่อมต่อ</source>
        <translation>Stop waiting for the connection</translation>
    </message>
    <message>
        <source>เชื่อมต่อไม่สำเร็จ

เซิร์ฟเวอร์ %1 ไม่ตอบภายใน %2 วินาที จึงหยุดรอ: ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้</source>
        <translation>Connection failed

Server %1 did not answer within %2 seconds, so the test stopped waiting: check that the server runs and that this machine can reach it</translation>
    </message>
</context>
<context>
    <name>velmic::DefinitionForm</name>
    <message>
        <source>%1 (อ่านอย่างเดียว)</source>
        <translation>%1 (read-only)</translation>
    </message>
    <message>
        <source>เพิ่มฐานข้อมูลเงินเดือน</source>
        <translation>Add a payroll database</translation>
    </message>
    <message>
        <source>แก้ไขฐานข้อมูลเงินเดือน</source>
        <translation>Edit a payroll database</translation>
    </message>
    <message>
        <source>ชื่อ</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ชนิดฐานข้อมูล</source>
        <translation>Database type</translation>
    </message>
    <message>
        <source>เซิร์ฟเวอร์</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>เลือกไฟล์ฐานข้อมูล</source>
        <translation>Choose the database file</translation>
    </message>
    <message>
        <source>ฐานข้อมูล</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>ชื่อผู้ใช้งาน</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>แสดงรหัสลับ</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>รหัสลับ</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>เข้าระบบด้วยบัญชีผู้ใช้ของระบบปฏิบัติการ</source>
        <translation>Log in with the operating system&apos;s user account</translation>
    </message>
    <message>
        <source>ทดสอบการเชื่อมต่อ</source>
        <translation>Test the connection</translation>
    </message>
    <message>
        <source>บันทึก</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ปิด</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ยกเลิก</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ว่างไว้เมื่อไฟล์อยู่ในเครื่องนี้</source>
        <translation>Leave empty when the file is on this machine</translation>
    </message>
    <message>
        <source>ชื่อเครื่อง หรือ ชื่อเครื่อง,พอร์ต</source>
        <translation>host, or host,port</translation>
    </message>
    <message>
        <source>เมื่อเปลี่ยนชื่อแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่</source>
        <translation>After the rename, the payroll database of those slots must be chosen again</translation>
    </message>
    <message>
        <source>ต้องการเปลี่ยนชื่อ %1 เป็น %2 หรือไม่</source>
        <translation>Rename %1 to %2?</translation>
    </message>
    <message>
        <source>ชื่อส่วน [...] ในไฟล์ %1</source>
        <translation>The section name [...] in %1</translation>
    </message>
</context>
<context>
    <name>velmic::DefinitionsDialog</name>
    <message>
        <source>ฐานข้อมูลเงินเดือน</source>
        <translation>Payroll databases</translation>
    </message>
    <message>
        <source>รายชื่อฐานข้อมูล</source>
        <translation>Databases</translation>
    </message>
    <message>
        <source>เพิ่ม</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>แก้ไข</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>ลบ</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>ทดสอบ</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>ปิด</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ฐานข้อมูลของโปรแกรม: ดูได้อย่างเดียว</source>
        <translation>The program&apos;s own database: view only</translation>
    </message>
    <message>
        <source>ดู</source>
        <translation>View</translation>
    </message>
    <message>
        <source>เมื่อลบแล้ว ต้องเลือกฐานข้อมูลเงินเดือนของฐานข้อมูลที่เหล่านั้นใหม่</source>
        <translation>After the removal, the payroll database of those slots must be chosen again</translation>
    </message>
    <message>
        <source>ต้องการลบ %1 หรือไม่</source>
        <translation>Remove %1?</translation>
    </message>
</context>
<context>
    <name>velmic::DocTypeModel</name>
    <message>
        <source>ลำดับ</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>หัวข้อเอกสารภาษาไทย</source>
        <translation>Title (Thai)</translation>
    </message>
    <message>
        <source>หัวข้อเอกสารอังกฤษ</source>
        <translation>Title (English)</translation>
    </message>
    <message>
        <source>อักษรนำหน้าเอกสาร</source>
        <translation>Prefix</translation>
    </message>
    <message>
        <source>ผู้ดูแลหรือโปรแกรมอื่นเปลี่ยนหรือลบแถวนี้หลังจากที่อ่านมา จึงบันทึกการแก้ไขแถวนี้ไม่ได้ (F5: แสดงค่าที่บันทึกไว้)</source>
        <translation>Another administrator or program changed or removed this row after it was read, so your change to it cannot be saved (F5 shows the stored values)</translation>
    </message>
    <message>
        <source>แถวใหม่</source>
        <translation>New row</translation>
    </message>
    <message>
        <source>แถว %1</source>
        <translation>Row %1</translation>
    </message>
    <message>
        <source>%1 กำลังแก้ไข</source>
        <translation>%1, being edited</translation>
    </message>
</context>
<context>
    <name>velmic::DocTypeTab</name>
    <message>
        <source>บันทึก</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>เพิ่ม</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>ลบ</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>velmic::GeneralTab</name>
    <message>
        <source>บันทึก</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>จำนวนฐานข้อมูล</source>
        <translation>Number of databases</translation>
    </message>
    <message>
        <source>แก้ไขรายการฐานข้อมูลเงินเดือน</source>
        <translation>Edit the list of payroll databases</translation>
    </message>
    <message>
        <source>เลือกตำแหน่งเก็บรูปภาพพนักงาน</source>
        <translation>Choose the employee picture folder</translation>
    </message>
    <message>
        <source>ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิดเกิน</source>
        <translation>Failed logins allowed</translation>
    </message>
    <message>
        <source>ครั้ง</source>
        <translation>times</translation>
    </message>
    <message>
        <source>ผู้ดูแลหรือโปรแกรมอื่นเปลี่ยนฐานข้อมูลที่ %1 หลังจากที่อ่านมา (F5: แสดงค่าที่บันทึกไว้)</source>
        <translation>Another administrator or program changed slot %1 after it was read (F5 shows the stored values)</translation>
    </message>
    <message>
        <source>กำลังอ่านชื่อบริษัทจากฐานข้อมูลเงินเดือน %1 ...</source>
        <translation>Reading the company names from payroll database %1...</translation>
    </message>
    <message>
        <source>เซิร์ฟเวอร์ %1 ของฐานข้อมูลเงินเดือน %2 ไม่ตอบภายใน %3 วินาที จึงหยุดรอ: ชื่อบริษัทยังไม่ได้อ่าน ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้</source>
        <translation>Server %1 of payroll database %2 did not answer within %3 seconds, so the tool stopped waiting: the company names were not read. Check that the server runs and that this machine can reach it</translation>
    </message>
    <message>
        <source>บันทึกเรียบร้อย</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>ตั้งค่าโปรแกรม</source>
        <translation>Program settings</translation>
    </message>
</context>
<context>
    <name>velmic::SettingsWindow</name>
    <message>
        <source>ตั้งค่าโปรแกรม</source>
        <translation>Program settings</translation>
    </message>
    <message>
        <source>ทั่วไป</source>
        <translation>General</translation>
    </message>
    <message>
        <source>อักษรนำหน้าชื่อเอกสาร</source>
        <translation>Document name prefixes</translation>
    </message>
    <message>
        <source>ลงทะเบียนฐานข้อมูลการตั้งค่า (VLMCWEB) ในไฟล์ %1 ไม่สำเร็จ: เว็บเซอร์วิสจะหาฐานข้อมูลการตั้งค่าไม่พบจนกว่าจะแก้ไขแล้วเปิดโปรแกรมนี้ใหม่

%2</source>
        <translation>The configuration database (VLMCWEB) could not be registered in the file %1: the web service will not find the configuration database until this is put right and this program is opened again

%2</translation>
    </message>
    <message>
        <source>ฐานข้อมูลการตั้งค่ายังไม่ได้ป้องกันลำดับหรืออักษรนำหน้าเอกสารซ้ำกัน:

%1</source>
        <translation>The configuration database does not yet keep document types&apos; sequences and prefixes unique:

%1</translation>
    </message>
    <message>
        <source>การแก้ไขที่ยังไม่ได้บันทึกจะหายไป: แสดงค่าที่บันทึกไว้แทนหรือไม่</source>
        <translation>Changes not yet saved will be lost: show the stored values instead?</translation>
    </message>
    <message>
        <source>จดการเปลี่ยนแปลงลงบันทึกของระบบไม่ได้: %1

การตั้งค่าบันทึกไว้แล้วตามปกติ ข้อความนี้จะไม่แสดงอีกจนกว่าจะเปิดโปรแกรมใหม่</source>
        <translation>The change could not be recorded in the system log: %1

The settings were saved as usual. This message is not shown again until the program is started again.</translation>
    </message>
</context>
</TS>
