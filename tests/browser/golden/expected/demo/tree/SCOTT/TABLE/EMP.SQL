CREATE TABLE EMP
(
    EMPNO                          NUMBER(4,0),
    ENAME                          VARCHAR2(10),
    JOB                            VARCHAR2(9),
    MGR                            NUMBER(4,0),
    HIREDATE                       DATE,
    SAL                            NUMBER(7,2),
    COMM                           NUMBER(7,2),
    DEPTNO                         NUMBER(2,0),
    CONSTRAINT FK_DEPTNO FOREIGN KEY (DEPTNO) REFERENCES DEPT (DEPTNO),
    CONSTRAINT PK_EMP PRIMARY KEY (EMPNO) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING
)
PCTFREE 10
PCTUSED 40
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
NOCACHE
LOGGING
/
INSERT INTO EMP values(7369,'SMITH','CLERK',7902,to_date('1980/12/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
800,null,20)
/
INSERT INTO EMP values(7499,'ALLEN','SALESMAN',7698,to_date('1981/02/20 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1600,300,30)
/
INSERT INTO EMP values(7521,'WARD','SALESMAN',7698,to_date('1981/02/22 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1250,500,30)
/
INSERT INTO EMP values(7566,'JONES','MANAGER',7839,to_date('1981/04/02 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
2975,null,20)
/
INSERT INTO EMP values(7654,'MARTIN','SALESMAN',7698,to_date('1981/09/28 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1250,1400,30)
/
INSERT INTO EMP values(7698,'BLAKE','MANAGER',7839,to_date('1981/05/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
2850,null,30)
/
INSERT INTO EMP values(7782,'CLARK','MANAGER',7839,to_date('1981/06/09 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
2450,null,10)
/
INSERT INTO EMP values(7788,'SCOTT','ANALYST',7566,to_date('1987/04/19 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
3000,null,20)
/
INSERT INTO EMP values(7839,'KING','PRESIDENT',null,to_date('1981/11/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
5000,null,10)
/
INSERT INTO EMP values(7844,'TURNER','SALESMAN',7698,to_date('1981/09/08 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1500,0,30)
/
INSERT INTO EMP values(7876,'ADAMS','CLERK',7788,to_date('1987/05/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1100,null,20)
/
INSERT INTO EMP values(7900,'JAMES','CLERK',7698,to_date('1981/12/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
950,null,30)
/
INSERT INTO EMP values(7902,'FORD','ANALYST',7566,to_date('1981/12/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
3000,null,20)
/
INSERT INTO EMP values(7934,'MILLER','CLERK',7782,to_date('1982/01/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
1300,null,10)
/
