# Independent writer of the legacy password format, used to make the known
# cipher texts of TestStringCipher.cpp (run: python3 make_cipher_vectors.py).
# The random lead byte is fixed per vector so the output is reproducible.
import zlib, hashlib, base64, struct
def crc_x25(data):
    crc=0xffff
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc>>1) ^ 0x8408 if crc & 1 else crc>>1
    return crc ^ 0xffff
def enc(key, plain, compress, integ, rnd):
    kp=[(key>>(8*i))&0xff for i in range(8)]
    data=plain; flags=0
    if compress:
        data=struct.pack('>I',len(plain))+zlib.compress(plain,9); flags|=1
    field=b''
    if integ=='crc': field=struct.pack('>H',crc_x25(data)); flags|=2
    if integ=='sha': field=hashlib.sha1(data).digest(); flags|=4
    stream=bytes([rnd])+field+data
    out=[]; last=0
    for i,p in enumerate(stream):
        c=p^kp[i%8]^last; out.append(c); last=c
    return base64.b64encode(bytes([3,flags])+bytes(out)).decode()
K=0x0123456789ABCDEF
print(enc(K,"Geheim-123 ü".encode(),True,'sha',0x5A))
print(enc(K,"4711".encode(),False,'crc',0xA5))
print(enc(K,"plain".encode(),False,None,0x00))
print(hex(crc_x25(b"123456789")))
